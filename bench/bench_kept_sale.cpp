// The kept sale on its paths: a sale's checkout from its call to its answer (kept on the PC
// first, then sent to the scripted store server on loopback, its file removed with the answer),
// and the kept-sales folder read as a selling login reads it: empty, beside 100,000 files kept
// for other tills, and beside one file of 130 MB. Prints median and 95th percentile (the
// folder reads: each run's time). `bench_kept_sale checkout [runs]` times the checkout alone
// (100 runs unless told); the folder's files are made once in the temporary folder, then
// removed.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "app/sale_feature.h"
#include "bench_report.h"
#include "models/pending_sale.h"
#include "platform/pending_sale_store.h"
#include "support/controller_fixture.h"
#include "support/sale_desk.h"

namespace {

QList<double> checkouts(int runs) {
    ControllerFixture fixture;
    seedCatalogue(fixture.server);
    fixture.logIn();
    SaleDesk desk(fixture.server);
    AppController& controller = fixture.controller;
    QList<double> samples;
    for (int i = 0; i < runs; ++i) {
        fillCart(controller);
        QElapsedTimer timer;
        timer.start();
        (void)awaitTask(controller.sale().completeSale(cashPayment()));
        samples.append(timer.nsecsElapsed() / 1e6);
    }
    return samples;
}

// A kept sale of one milk for `till` of `server`, as a client of this version writes it.
PendingSale keptSale(int number, qint64 till) {
    PendingSale sale;
    sale.clientRequestId = QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QChar(u'0'));
    sale.serverUrl = QStringLiteral("http://192.168.1.20:5088");
    sale.registerId = till;
    sale.cashSessionId = 57;
    sale.lines = {CartLine{.product = productFromJson(fixtures::product(1, "حليب", 120, 10)),
                           .quantity = 1}};
    sale.payment.payments = {{SalePaymentMethod::cash, 120}};
    sale.payment.cashReceived = 200;
    return sale;
}

// Each run reads the folder as a login does; a run that sets a file aside makes it again.
QList<double> reads(const QString& folder, int runs) {
    QList<double> samples;
    for (int i = 0; i < runs; ++i) {
        PendingSaleStore store(folder);
        QElapsedTimer timer;
        timer.start();
        const PendingSaleStore::Contents kept = store.read();
        samples.append(timer.nsecsElapsed() / 1e6);
        std::printf("  read %d: %lld sales, %lld set aside, %.1f ms\n", i + 1,
                    static_cast<long long>(kept.sales.size()),
                    static_cast<long long>(kept.setAside.size()), samples.back());
    }
    return samples;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const bool checkoutOnly = argc > 1 && QByteArray(argv[1]) == "checkout";
    const int runs = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 100;
    report("checkout, call to answer", checkouts(runs));
    if (checkoutOnly) {
        return 0;
    }

    QTemporaryDir empty;
    report("kept sales read, empty folder", reads(empty.path(), 5));

    QTemporaryDir many;
    {
        // Written as the store writes them, without its sync for each: the figure is the read's.
        for (int i = 0; i < 100000; ++i) {
            const PendingSale sale = keptSale(i, 2);
            const QByteArray bytes = QByteArray::fromStdString(sale.toJson().dump(2));
            QFile file(many.path() + QStringLiteral("/pending-sale-") + sale.clientRequestId +
                       QStringLiteral(".json"));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write the folder\n");
                return 1;
            }
        }
    }
    report("kept sales read, 100,000 of other tills", reads(many.path(), 3));

    QTemporaryDir large;
    {
        Json sale = keptSale(1, 1).toJson();
        Json lines = Json::array();
        for (int i = 0; i < 200000; ++i) {
            lines.push_back(sale["lines"][0]);
        }
        sale["lines"] = lines;
        QFile file(large.path() + QStringLiteral("/pending-sale-") + keptSale(1, 1).clientRequestId +
                   QStringLiteral(".json"));
        const QByteArray bytes = QByteArray::fromStdString(sale.dump(2));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write the large file\n");
            return 1;
        }
        std::printf("  the large file: %.1f MB\n", bytes.size() / 1e6);
    }
    // The first read sets it aside; the figure is that read's.
    report("kept sales read, one file of 200,000 lines", reads(large.path(), 1));
    return 0;
}
