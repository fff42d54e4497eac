// Reading a product list answer of 5000 products (about 3 MB) as JSON: the library's plain
// parse, which reads any depth; parseJson, its builder behind a count of the levels; and the
// library's parse with a callback that refuses the same depth, the form parseJson does not use.
// The three take turns on the same bytes. Prints median and 95th percentile.
// `bench_json_parse [runs]` (60 unless told).
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bench_report.h"
#include "core/json_parse.h"
#include "support/fake_store_server.h"

namespace {

QByteArray productList() {
    QList<QByteArray> products;
    for (int id = 1; id <= 5000; ++id) {
        products.append(fixtures::product(
            id, "حليب كامل الدسم معقم عبوة لتر " + QByteArray::number(id), 95 + id % 40, id % 300,
            R"("categoryId":)" + QByteArray::number(id % 30) +
                R"(,"categoryName":"مواد غذائية","measureMode":0,)"
                R"("barcodes":["61300000)" +
                QByteArray::number(id) + R"(","61399999)" + QByteArray::number(id) +
                R"("],"imageUrl":"/api/products/)" + QByteArray::number(id) +
                R"(/image?v=20240305T091500123456Z","hasImage":true,"expiryTracked":false,)"
                R"("nearestExpiry":null,"reorderLevel":5,"updatedAtUtc":"2024-03-05T09:15:00Z")"));
    }
    return fixtures::array(products);
}

std::size_t plainParse(const QByteArray& bytes) {
    return Json::parse(bytes.begin(), bytes.end()).size();
}

std::size_t limitedParse(const QByteArray& bytes) {
    return parseJson(bytes)->size();
}

std::size_t callbackParse(const QByteArray& bytes) {
    bool tooDeep = false;
    const Json::parser_callback_t refuseDeep = [&tooDeep](int depth, Json::parse_event_t event,
                                                          Json&) {
        const bool start =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (start && depth >= static_cast<int>(maximumJsonDepth)) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    const Json value = Json::parse(bytes.begin(), bytes.end(), refuseDeep, false);
    return tooDeep ? 0 : value.size();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 60;
    const QByteArray bytes = productList();
    std::printf("a list of %zu products, %.2f MB\n", limitedParse(bytes),
                double(bytes.size()) / (1024 * 1024));

    struct Form {
        const char* name;
        std::function<std::size_t(const QByteArray&)> parse;
        QList<double> samples;
    };
    QList<Form> forms{{"plain parse, any depth", plainParse, {}},
                      {"parseJson, depth counted", limitedParse, {}},
                      {"parse with a depth callback", callbackParse, {}}};
    for (Form& form : forms) {
        (void)form.parse(bytes);  // warm the allocator
    }
    for (int run = 0; run < runs; ++run) {
        for (Form& form : forms) {
            QElapsedTimer timer;
            timer.start();
            if (form.parse(bytes) != 5000) {
                std::printf("%s read another list\n", form.name);
                return 1;
            }
            form.samples.append(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    for (const Form& form : forms) {
        report(form.name, form.samples);
    }
    return 0;
}
