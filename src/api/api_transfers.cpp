/*
 * Sends the transfers that do not use the client's ordinary request path. These are a product
 * picture and an Excel workbook as multipart uploads, the import template built from a JSON body,
 * and the client's byte downloads, kept in memory or written to a file. Each builds its
 * OutgoingRequest from the client's address and identity headers, and refuses to send when those
 * headers cannot be sent. exchange() then sends it on the client's exchanger with its own head
 * time limit and answer limits, giving socket failures and time-outs the operation's own text. Any
 * status outside 200–299 becomes the client's refusal failure.
 */
#include "api/api_transfers.h"

#include "api/api_client.h"

#include <stdexcept>

#include "core/api_exception.h"
#include "core/api_response_parser.h"
#include "core/problem_messages.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "platform/export_folder.h"

using namespace std::chrono_literals;

namespace {

// How long each kind of transfer may wait for the answer's head. Each one is passed as headLimit
// to the exchanger.
constexpr auto kProductImageHeadLimit = 30s;
constexpr auto kWorkbookHeadLimit = 180s;
constexpr auto kDownloadHeadLimit = 300s;
constexpr auto kTemplateHeadLimit = 180s;

const char* const kWorkbookPath = "/api/product-import/parse-xlsx";
const char* const kTemplatePath = "/api/product-import/template.xlsx";
const char* const kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// What a transfer reports when no answer came: each operation has texts of its own.
struct NoAnswerFailures {
    // Thrown, through reaching() with the transport failure's reach, when the socket fails.
    ApiException socket;
    ApiException timeout;
};

// A new boundary for every upload, from the microsecond it starts.
QByteArray makeBoundary(const char* prefix) {
    // Two uploads started in different microseconds get different boundaries. The result is the
    // prefix followed by the decimal microsecond count.
    return QByteArray(prefix) + QByteArray::number(Timestamp::now().microsecondsSinceEpoch());
}

// Only characters that need no quoting inside the Content-Disposition parameter survive, so a
// name can neither close the quoted value nor add a header line. Each UTF-16 unit counts.
QByteArray cleanFileName(const QString& name) {
    // The result starts as all underscores of the name's length, so each rejected unit becomes one
    // '_', including each half of a surrogate pair. For example, "café 1.jpg" becomes
    // "caf__1.jpg", and an empty name gives an empty filename.
    QByteArray cleaned(name.size(), '_');
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                          (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        if (kept) {
            // The cast keeps the value, since every kept unit is ASCII.
            cleaned[i] = static_cast<char>(c);
        }
    }
    return cleaned;
}

// One file part between the opening and the closing boundary; the file bytes go in as they are.
QByteArray multipartBody(const QByteArray& boundary, const QByteArray& fieldName,
                         const QString& fileName, const QByteArray& contentType,
                         const QByteArray& bytes) {
    const QByteArray name = cleanFileName(fileName);
    QByteArray body;
    // Reserves room for the payload, both boundaries, the cleaned name, the type and a 96-byte
    // allowance for the fixed header text and field name, so the appends below rarely reallocate.
    body.reserve(bytes.size() + 2 * boundary.size() + name.size() + contentType.size() + 96);
    body += "--" + boundary + "\r\n";
    body +=
        "Content-Disposition: form-data; name=\"" + fieldName + "\"; filename=\"" + name + "\"\r\n";
    body += "Content-Type: " + contentType + "\r\n\r\n";
    body += bytes;
    // The CRLF before the closing delimiter belongs to the delimiter and not to the file bytes.
    // The trailing "--" marks the last part.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

// The two operations without a text for it refuse to send with a failure that is no
// ApiException, so the caller shows its generic text.
[[noreturn]] void refuseUnsafeHeaders() {
    throw std::invalid_argument("A header value holds characters that cannot be sent.");
}

OutgoingRequest buildRequest(QByteArray method, const QUrl& url, const HeaderList& leading,
                             const HeaderList& identity, QByteArray body = {}) {
    // The fixed headers come first and the identity headers after them, in that order.
    return {std::move(method), url, leading + identity, std::move(body)};
}

bool isSuccess(const HttpAnswer& answer) {
    // Only 2xx counts as success, so a 1xx or 3xx status is treated as a refusal.
    return answer.status >= 200 && answer.status <= 299;
}

// Socket failures and time-outs get the operation's texts; a failed secure connection or a
// protocol failure (an answer compressed or broken) reads as it does for any request. Callers
// pass the failures as a named value (the g++ 12 trap, docs/architecture.md).
QCoro::Task<HttpAnswer> exchange(ApiClient& client, OutgoingRequest request, QString shownPath,
                                 std::chrono::milliseconds headLimit, AnswerLimits limits,
                                 NoAnswerFailures failures, QIODevice* successSink = nullptr) {
    try {
        // A send that completes returns whatever status came back; each caller checks it.
        co_return co_await client.exchanger().send(std::move(request), headLimit, limits,
                                                   successSink);
    } catch (const TransportException& failure) {
        switch (failure.kind()) {
            case TransportFailureKind::Socket:
                throw failures.socket.reaching(failure.reach());
            case TransportFailureKind::Timeout:
                throw failures.timeout.reaching(failure.reach());
            case TransportFailureKind::SecureConnection:
            case TransportFailureKind::Protocol:
                break;
        }
        // Secure-connection and protocol failures leave the switch and go through the client's
        // general mapping, which names the shown path.
        throw client.transportFailure(failure, shownPath);
    }
}

}  // namespace

QCoro::Task<Product> ApiTransfers::uploadProductImage(ApiClient& client, QByteArray bytes,
                                                      QString fileName, qint64 productId) {
    // Checked before any request is built. For example, 4,194,304 bytes passes, while 0 or
    // 4,194,305 bytes fail with the size text.
    if (bytes.isEmpty() || bytes.size() > maxProductImageBytes) {
        throw ApiException(QStringLiteral("يجب أن يكون حجم صورة المنتج أقل من 4 ميغابايت."),
                           std::nullopt, QStringLiteral("invalid_product_image_size"));
    }
    const QString path = QStringLiteral("/api/products/%1/image").arg(productId);
    const QUrl url = client.requestUri(path);
    const QByteArray boundary = makeBoundary("----orvane-");
    // Used both when the identity headers cannot be sent and when the answer is not JSON, so both
    // read as the same preparation failure.
    const ApiException formatFailure(QStringLiteral("تعذر تجهيز طلب رفع صورة المنتج."),
                                     std::nullopt, QStringLiteral("invalid_product_image_request"));

    const HeaderList identity = client.identityHeaders();
    if (!headersAreSendable(identity)) {
        throw formatFailure;
    }
    // The part is always declared image/jpeg, whatever the bytes hold.
    const OutgoingRequest request =
        buildRequest("PUT", url,
                     {{"content-type", "multipart/form-data; boundary=" + boundary},
                      {"accept", "application/json"}},
                     identity, multipartBody(boundary, "image", fileName, "image/jpeg", bytes));
    const NoAnswerFailures failures{
        .socket = ApiException(QStringLiteral("تعذر رفع صورة المنتج إلى الخادم ") +
                                   leftToRightIsolate(client.baseUrl()) + u'.',
                               std::nullopt, QStringLiteral("product_image_upload_disconnected")),
        .timeout = ApiException(QStringLiteral("انتهت مهلة رفع صورة المنتج."), std::nullopt,
                                QStringLiteral("product_image_upload_timeout"))};
    const HttpAnswer answer = co_await exchange(client, request, path, kProductImageHeadLimit,
                                                AnswerLimits::json(), failures);

    if (!isSuccess(answer)) {
        throw ApiClient::refusal(answer, path);
    }
    // An empty body is no product either: the server always answers with the updated one.
    Json decoded;
    try {
        // Only a JSON format failure becomes formatFailure. Failures outside this try, such as
        // those from Product::fromJson, pass unchanged.
        decoded = decodeApiJson(QString::fromUtf8(answer.body));
    } catch (const JsonFormatException&) {
        throw formatFailure;
    }
    co_return Product::fromJson(decoded);
}

// No size check happens here, and neither failure text carries a code, unlike the picture upload.
QCoro::Task<Json> ApiTransfers::uploadWorkbook(ApiClient& client, QByteArray bytes,
                                               QString fileName) {
    const QString path = QString::fromLatin1(kWorkbookPath);
    const QUrl url = client.requestUri(path);
    const QByteArray boundary = makeBoundary("----orvane-xlsx-");

    const HeaderList identity = client.identityHeaders();
    if (!headersAreSendable(identity)) {
        refuseUnsafeHeaders();
    }
    const OutgoingRequest request =
        buildRequest("POST", url,
                     {{"content-type", "multipart/form-data; boundary=" + boundary},
                      {"accept", "application/json"}},
                     identity, multipartBody(boundary, "workbook", fileName, kXlsxType, bytes));
    const NoAnswerFailures failures{
        .socket = ApiException(QStringLiteral("تعذر رفع ملف Excel إلى الخادم ") +
                               leftToRightIsolate(client.baseUrl()) + u'.'),
        .timeout = ApiException(QStringLiteral("انتهت مهلة قراءة ملف Excel."))};
    const HttpAnswer answer = co_await exchange(client, request, path, kWorkbookHeadLimit,
                                                AnswerLimits::json(), failures);

    if (!isSuccess(answer)) {
        throw ApiClient::refusal(answer, path);
    }
    // An answer that is no JSON leaves as the decoder's own failure.
    Json decoded = decodeApiJson(QString::fromUtf8(answer.body));
    // Only an object is returned. An array or scalar body throws JsonShapeException even with a
    // 2xx status.
    if (!decoded.is_object()) {
        throw JsonShapeException("workbook answer is not an object");
    }
    co_return decoded;
}

// Shared by download() and saveDownload(). It throws before anything is sent, so a caller can
// build it before opening a file. The accept header lists octet-stream, zip and the xlsx type.
OutgoingRequest ApiClient::downloadRequest(const QString& path) const {
    const QUrl url = requestUri(path);
    const HeaderList identity = identityHeaders();
    if (!headersAreSendable(identity)) {
        throw ApiException(
            QStringLiteral("تعذر تجهيز طلب التنزيل بسبب محارف غير مدعومة في معلومات الجهاز."),
            std::nullopt, QStringLiteral("invalid_request_headers"));
    }
    return buildRequest(
        "GET", url,
        {{"accept", QByteArray("application/octet-stream, application/zip, ") + kXlsxType}},
        identity);
}

QCoro::Task<HttpAnswer> ApiClient::receiveDownload(OutgoingRequest request, QString path,
                                                   qint64 maxBytes, QIODevice* successSink) {
    // Refusals and transport failures name the display form of the path, not the raw path.
    const QString shownPath = displayPath(path);
    const NoAnswerFailures failures{
        .socket = ApiException(RequestFailureTexts::unreachable(baseUrl_)),
        .timeout = ApiException(QStringLiteral("انتهت مهلة تنزيل الملف."))};
    // successSink goes to the exchanger together with a download limit of maxBytes and the
    // 300-second head limit.
    const HttpAnswer answer =
        co_await exchange(*this, std::move(request), shownPath, kDownloadHeadLimit,
                          AnswerLimits::download(maxBytes), failures, successSink);

    if (!isSuccess(answer)) {
        throw refusal(answer, shownPath);
    }
    co_return answer;
}

QCoro::Task<QByteArray> ApiClient::download(QString path, qint64 maxBytes) {
    const OutgoingRequest request = downloadRequest(path);
    // No sink is given, so the result is the answer's body.
    const HttpAnswer answer = co_await receiveDownload(request, path, maxBytes, nullptr);
    co_return answer.body;
}

QCoro::Task<QString> ApiClient::saveDownload(QString path, qint64 maxBytes, QString folder,
                                             QString name) {
    // A request refused before it is sent makes no file.
    const OutgoingRequest request = downloadRequest(path);
    // The file is opened only after the request was built. If receiveDownload throws, commit() is
    // never reached.
    ExportFolder::File file(folder, name);
    co_await receiveDownload(request, path, maxBytes, &file.device());
    // Commits only after a 2xx answer, and commit()'s result becomes the task's result.
    co_return file.commit();
}

// Posts the body as UTF-8 JSON to the template path. It returns the workbook bytes, which the
// download limit caps at ApiClient::maxWorkbookBytes.
QCoro::Task<QByteArray> ApiTransfers::postDownloadJson(ApiClient& client, Json body) {
    const QString path = QString::fromLatin1(kTemplatePath);
    const QUrl url = client.requestUri(path);

    const HeaderList identity = client.identityHeaders();
    if (!headersAreSendable(identity)) {
        refuseUnsafeHeaders();
    }
    const OutgoingRequest request = buildRequest(
        "POST", url, {{"accept", kXlsxType}, {"content-type", "application/json; charset=utf-8"}},
        identity, toJsonBytes(body));
    const NoAnswerFailures failures{
        .socket = ApiException(QStringLiteral("تعذر الاتصال بالخادم ") +
                               leftToRightIsolate(client.baseUrl()) + u'.'),
        .timeout = ApiException(QStringLiteral("انتهت مهلة إنشاء ملف Excel."))};
    const HttpAnswer answer =
        co_await exchange(client, request, path, kTemplateHeadLimit,
                          AnswerLimits::download(ApiClient::maxWorkbookBytes), failures);

    if (!isSuccess(answer)) {
        throw ApiClient::refusal(answer, path);
    }
    co_return answer.body;
}
