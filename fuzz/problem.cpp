// The problem reader of refused answers: two bytes give the status, one the path, the rest is
// the body. It never fails, its message is never empty, and a code it gives is a code: lower
// case, without a blank, "/" or ":". The text shown for it is never empty either.
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "core/api_response_parser.h"
#include "core/problem_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    static const char* const paths[] = {"/api/auth/login", "/api/products",
                                        "/api/products/stock-events", "/api/sales"};
    const int status = 100 + ((data[0] << 8) | data[1]) % 500;
    const QString path = QString::fromLatin1(paths[data[2] % 4]);
    const QString body =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 3, qsizetype(size - 3));
    const ApiProblemPayload problem = parseApiProblem(body, path, status);
    if (problem.message.isEmpty()) {
        std::abort();
    }
    if (problem.code) {
        const QString& code = *problem.code;
        if (code.isEmpty() || code != code.toLower() || code.contains(u' ') ||
            code.contains(u'/') || code.contains(u':')) {
            std::abort();
        }
    }
    if (friendlyMessage(problem.code, problem.message).isEmpty()) {
        std::abort();
    }
    return 0;
}
