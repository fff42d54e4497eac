// A sale whose answer is unknown is kept on this PC from before it is sent until the server
// has answered it: it outlives a logout and comes back at the next login on the same till and
// server, where its retry repeats it as it was sent.
#include <QDir>
#include <QFile>
#include <QTest>

#include "api/api_client.h"
#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "app/sale_feature.h"
#include "app/till_feature.h"
#include "core/api_exception.h"
#include "models/pending_sale.h"
#include "models/session.h"
#include "support/controller_fixture.h"
#include "support/file_size_limit.h"
#include "support/sale_desk.h"
#include "support/test_main.h"

namespace test_sale_feature_pending {

namespace {

const QString kPendingAdd =
    QStringLiteral("هناك بيع ينتظر التحقق بعد انقطاع الشبكة. أعد إتمام البيع أولًا.");
const QString kRetryOnceTheNetworkIsBack = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد عودة الشبكة للتحقق من نفس العملية.");
const QString kRetryTheSameSale = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع للتحقق من نفس العملية دون تسجيلها مرتين.");
const QString kRetryWhenTheServerAnswers = QStringLiteral(
    " لم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع عندما يستجيب الخادم للتحقق من نفس العملية.");
const QString kKeptForTheNextLogin = QStringLiteral(
    " البيع محفوظ على هذا الجهاز: أعد الضغط على إتمام البيع لاحقًا، أو سجّل الخروج وسيُعرض من "
    "جديد عند الدخول التالي على هذا الكاشير.");
const QString kServerKeepsFailing =
    QStringLiteral(" يفشل الخادم في كل محاولة لهذا البيع، ولم تُكرر الفاتورة.");
const QString kFromBefore = QStringLiteral(
    "بيع سابق بمبلغ 180.00 دج على هذا الكاشير لم يُعرف بعدُ هل سجّله الخادم. اضغط إتمام البيع "
    "للتحقق منه دون تسجيله مرتين.");
const QString kSessionEnded = QStringLiteral("انتهت جلسة الدخول. سجل الدخول من جديد.");
const QString kDeviceSwitchedOff =
    QStringLiteral(" البيع محفوظ على هذا الجهاز ولم تُكرر الفاتورة؛ أعد الضغط على إتمام البيع بعد "
                   "تفعيل الجهاز من جديد.");

// What the cashier paid for the milk and the cheese (120 + 600.30 = 720.30, less 540.30
// discount): a payment no later dialog would offer by itself.
CheckoutPayment paidWithDiscount() {
    return CheckoutPayment{.payments = {{SalePaymentMethod::cash, 100}, {SalePaymentMethod::card, 80}},
                           .cashReceived = 150,
                           .discountAmount = 540.30};
}

QList<PendingSale> kept(const ControllerFixture& f) {
    return const_cast<PendingSaleStore&>(f.pendingSales.store).read().sales;
}

QStringList keptFiles(const ControllerFixture& f) {
    return QDir(f.pendingSales.folder.path()).entryList(QDir::Files, QDir::Name);
}

QString fileOf(const ControllerFixture& f, const QString& id) {
    return f.pendingSales.folder.filePath(QStringLiteral("pending-sale-") + id +
                                          QStringLiteral(".json"));
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Milk and cheese in the cart, sold with paidWithDiscount() and its answer lost; gives the
// sale's identifier.
QString sellAndLoseTheAnswer(ControllerFixture& f, SaleDesk& desk) {
    fillCart(f.controller);
    desk.script(ScriptedResponse::closeMidBody(200, saleResultJson(41), 12));
    if (outcomeOf(f.controller.sale().completeSale(paidWithDiscount())).succeeded) {
        qFatal("the lost answer was read");
    }
    return f.controller.sale().pendingSaleRequestId().value_or(QString());
}

void logOutAndIn(ControllerFixture& f) {
    awaitTask(f.controller.logout());
    f.logIn();
}

}  // namespace

class SaleFeaturePendingTest : public QObject {
    Q_OBJECT

private slots:
    void keptBeforeSendingAndGoneWithTheAnswer();
    void theAnswerDecidesWhetherItStaysKept_data();
    void theAnswerDecidesWhetherItStaysKept();
    void theNextLoginOnTheSameTillBringsItBack();
    void otherLoginsLeaveItUntouched_data();
    void otherLoginsLeaveItUntouched();
    void aServerThatKeepsFailingIsToldSo();
    void aDamagedFileIsToldAndSetAside_data();
    void aDamagedFileIsToldAndSetAside();
    void aSaleThatCannotBeKeptIsNotSent_data();
    void aSaleThatCannotBeKeptIsNotSent();
    void aKeptFileThatStaysAfterItsAnswerIsTold_data();
    void aKeptFileThatStaysAfterItsAnswerIsTold();
    void aManagerSetsTheKeptSalesAside();
};

void SaleFeaturePendingTest::keptBeforeSendingAndGoneWithTheAnswer() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    const QList<CartLine> lines = c.sale().cartLines();
    const auto gate = std::make_shared<ResponseGate>();
    f.server.on("POST", "/api/sales", ScriptedResponse::json(200, saleResultJson(41)).heldBy(gate));

    auto selling = c.sale().completeSale(paidWithDiscount());
    QVERIFY(QTest::qWaitFor([&] { return f.server.requestsTo("POST", "/api/sales").size() == 1; }));
    // On the PC while the request is with the server: everything the retry sends.
    const QList<PendingSale> stored = kept(f);
    QCOMPARE(stored.size(), 1);
    const PendingSale& sale = stored.front();
    QCOMPARE(sale.clientRequestId, *c.sale().pendingSaleRequestId());
    QCOMPARE(sale.serverUrl, c.api()->baseUrl());
    QCOMPARE(sale.registerId, ControllerFixture::registerId);
    QCOMPARE(sale.cashSessionId, ControllerFixture::cashSessionId);
    QCOMPARE(sale.lines, lines);
    QCOMPARE(sale.payment.payments.size(), 2);
    QCOMPARE(sale.payment.payments.at(1).method, SalePaymentMethod::card);
    QCOMPARE(sale.payment.payments.at(1).amount, 80.0);
    QCOMPARE(sale.payment.cashReceived, 150.0);
    QCOMPARE(sale.payment.discountAmount, 540.30);
    const Json body = bodyOf(f.server.requestsTo("POST", "/api/sales").front());
    QCOMPARE(QString::fromStdString(body.at("clientRequestId").get<std::string>()),
             sale.clientRequestId);

    gate->open();
    (void)awaitTask(std::move(selling));
    QVERIFY(keptFiles(f).isEmpty());
    QVERIFY(!c.sale().pendingSale());
    QVERIFY(!c.sale().pendingSaleWords());
}

void SaleFeaturePendingTest::theAnswerDecidesWhetherItStaysKept_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<QString>("words");  // what follows the failure's own text
    QTest::newRow("recorded") << ScriptedResponse::json(200, saleResultJson(41)) << false
                              << QString();
    QTest::newRow("refused: 409")
        << ScriptedResponse::json(409, R"({"code":"insufficient_stock"})") << false << QString();
    QTest::newRow("refused: 400") << ScriptedResponse::text(400, "Bad Request") << false
                                  << QString();
    QTest::newRow("no answer again")
        << ScriptedResponse::closeMidBody(200, saleResultJson(41), 12) << true
        << kRetryOnceTheNetworkIsBack;
    // An answer came, so the network is back, and it was no failure of the server's.
    QTest::newRow("an answer that cannot be read")
        << ScriptedResponse::text(200, "<html>done</html>", "text/html") << true
        << kRetryTheSameSale;
    QTest::newRow("a server failure: 500") << ScriptedResponse::empty(500) << true
                                           << kRetryWhenTheServerAnswers;
    QTest::newRow("a proxy's 502") << ScriptedResponse::text(502, "<html>Bad Gateway</html>")
                                   << true << kRetryWhenTheServerAnswers;
    // Who asks was refused, not the sale: the server may not have looked for it.
    QTest::newRow("the session refused: 401") << ScriptedResponse::empty(401) << true
                                              << kKeptForTheNextLogin;
    QTest::newRow("the device refused: 403")
        << ScriptedResponse::json(403, R"({"code":"device_register_mismatch"})") << true
        << kKeptForTheNextLogin;
    // Its refusal says whom to ask; the retry waits for the device to be on again.
    QTest::newRow("the device switched off: 403")
        << ScriptedResponse::json(403, R"({"code":"device_disabled"})") << true
        << kDeviceSwitchedOff;
    // Given up late, or one too many: nothing said of the sale.
    QTest::newRow("a request given up late: 408") << ScriptedResponse::empty(408) << true
                                                  << kRetryWhenTheServerAnswers;
    QTest::newRow("too many requests: 429")
        << ScriptedResponse::text(429, "<html>Too Many Requests</html>", "text/html") << true
        << kRetryWhenTheServerAnswers;
}

void SaleFeaturePendingTest::theAnswerDecidesWhetherItStaysKept() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(bool, stays);
    QFETCH(QString, words);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    SaleDesk desk(f.server);
    const QString id = sellAndLoseTheAnswer(f, desk);
    const QByteArray before = bytesOf(fileOf(f, id));
    QVERIFY(!before.isEmpty());

    // The retry of the kept sale meets this answer.
    desk.script(answer);
    const TaskOutcome outcome = outcomeOf(c.sale().completeSale(cashPayment()));
    QCOMPARE(desk.received(), (QStringList{id, id}));
    QCOMPARE(outcome.succeeded, !stays && answer.status == 200);
    QCOMPARE(c.sale().pendingSaleRequestId(), stays ? std::optional(id) : std::nullopt);
    QCOMPARE(keptFiles(f).size(), stays ? 1 : 0);
    if (stays) {
        // Kept as it was first sent.
        QCOMPARE(bytesOf(fileOf(f, id)), before);
        QCOMPARE(c.sale().pendingSaleWords(), outcome.failureText() + words);
        QCOMPARE(c.errorMessage(), c.sale().pendingSaleWords());
        c.sale().addToCart(c.catalogue().products().at(0));
        QCOMPARE(c.errorMessage(), kPendingAdd);
    } else {
        QVERIFY(!c.sale().pendingSaleWords());
    }
    if (!stays && !outcome.succeeded) {
        // Refused for certain: the cart is the cashier's again, and the next sale is another.
        c.sale().addToCart(c.catalogue().products().at(0));
        QCOMPARE(c.sale().cart().at(0)->quantity, 2.0);
        (void)awaitTask(c.sale().completeSale(cashPayment(720.3)));
        QVERIFY(desk.received().at(2) != id);
    }
}

void SaleFeaturePendingTest::theNextLoginOnTheSameTillBringsItBack() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    SaleDesk desk(f.server);
    const QString id = sellAndLoseTheAnswer(f, desk);
    const QList<CartLine> lines = c.sale().cartLines();

    awaitTask(c.logout());
    QVERIFY(!c.sale().pendingSale());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(!c.sale().pendingSaleWords());
    QCOMPARE(keptFiles(f).size(), 1);

    f.logIn();
    QCOMPARE(c.sale().pendingSaleRequestId(), id);
    QCOMPARE(c.sale().cartLines(), lines);
    QCOMPARE(c.sale().pendingSaleWords(), kFromBefore);
    // The login itself left no error behind.
    QVERIFY(!c.errorMessage());
    c.sale().addToCart(c.catalogue().products().at(0));
    QCOMPARE(c.errorMessage(), kPendingAdd);
    QCOMPARE(c.sale().cartLines(), lines);

    // Checked out again, it goes as it was sent: the same identifier, lines and payment,
    // whatever payment is offered now; the server answers with the sale it recorded.
    const SaleResult result = awaitTask(c.sale().completeSale(cashPayment(999)));
    QCOMPARE(result.id, 41);
    QCOMPARE(desk.received(), (QStringList{id, id}));
    QCOMPARE(desk.recorded(), QStringList{id});
    QCOMPARE(desk.bodies().size(), 2);
    QCOMPARE(desk.bodies().at(1), desk.bodies().at(0));
    QVERIFY(!c.sale().pendingSale());
    QVERIFY(!c.sale().pendingSaleWords());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(keptFiles(f).isEmpty());
}

void SaleFeaturePendingTest::otherLoginsLeaveItUntouched_data() {
    QTest::addColumn<QString>("login");
    QTest::newRow("another till") << "till";
    QTest::newRow("another server") << "server";
    QTest::newRow("a role that does not sell") << "role";
}

void SaleFeaturePendingTest::otherLoginsLeaveItUntouched() {
    QFETCH(QString, login);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    SaleDesk desk(f.server);
    const QString id = sellAndLoseTheAnswer(f, desk);
    const QByteArray before = bytesOf(fileOf(f, id));
    awaitTask(c.logout());

    FakeStoreServer other;
    if (login == u"till") {
        // Till 1 is no longer offered: the login takes till 2.
        f.server.onJson("GET", "/api/registers", fixtures::registers({2}));
        f.logIn();
        QCOMPARE(c.till().currentRegister()->id, 2);
    } else if (login == u"server") {
        QVERIFY(other.listen());
        other.seedStore();
        other.on("GET", "/api/products/stock-events", ScriptedResponse::hold());
        awaitTask(c.login(other.baseUrl(), QStringLiteral("cashier"), QStringLiteral("secret")));
        QCOMPARE(c.till().currentRegister()->id, 1);
    } else {
        f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(4));
        f.logIn();
    }
    QVERIFY(c.session());
    QVERIFY(!c.sale().pendingSale());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(!c.sale().pendingSaleWords());
    QVERIFY(!c.errorMessage());
    QCOMPARE(keptFiles(f).size(), 1);
    QCOMPARE(bytesOf(fileOf(f, id)), before);
    // A role that sells is told once where the sale waits: its amount, till and address.
    const QStringList told = c.sale().toldOnceWords();
    if (login == u"role") {
        QVERIFY(told.isEmpty());
    } else {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().startsWith(QStringLiteral("على هذا الجهاز بيع بمبلغ 180.00 دج "
                                                        "للكاشير ")) &&
                     told.front().contains(QChar(0x2066) + f.server.baseUrl()) &&
                     told.front().endsWith(QStringLiteral("ينتظر الدخول على ذلك الكاشير بذلك "
                                                          "العنوان ليُتحقق منه، ولا يُعرض هنا.")),
                 qPrintable(told.front()));
        c.sale().dismissToldOnceWords();
        QVERIFY(c.sale().toldOnceWords().isEmpty());
    }

    // Back on the till and server it was sold on, by a cashier, it comes back.
    awaitTask(c.logout());
    f.server.onJson("GET", "/api/registers", fixtures::registers({1}));
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer());
    f.logIn();
    QCOMPARE(c.sale().pendingSaleRequestId(), id);
    (void)awaitTask(c.sale().completeSale(cashPayment()));
    QCOMPARE(desk.recorded(), QStringList{id});
    QVERIFY(keptFiles(f).isEmpty());
}

void SaleFeaturePendingTest::aServerThatKeepsFailingIsToldSo() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    SaleDesk desk(f.server);
    const QString id = sellAndLoseTheAnswer(f, desk);

    desk.script(ScriptedResponse::empty(500));
    desk.script(ScriptedResponse::empty(503));
    const QString first = outcomeOf(c.sale().completeSale(cashPayment())).failureText();
    QCOMPARE(c.sale().pendingSaleWords(), first + kRetryWhenTheServerAnswers);
    const QString second = outcomeOf(c.sale().completeSale(cashPayment())).failureText();
    // Told that it keeps failing, that nothing was sold twice and that a logout keeps it.
    QCOMPARE(c.sale().pendingSaleWords(), second + kServerKeepsFailing + kKeptForTheNextLogin);
    QCOMPARE(c.errorMessage(), c.sale().pendingSaleWords());
    QCOMPARE(desk.received(), (QStringList{id, id, id}));
    QCOMPARE(keptFiles(f).size(), 1);

    // A cashier who leaves finds it again at the next login.
    logOutAndIn(f);
    QCOMPARE(c.sale().pendingSaleRequestId(), id);
    QCOMPARE(c.sale().pendingSaleWords(), kFromBefore);
}

void SaleFeaturePendingTest::aDamagedFileIsToldAndSetAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut short") << QByteArray("{\"clientRequestId\":\"0d3f6a2e");
    // A quantity no cart holds, whose total no money reads: sent, the server could only fail
    // it, and the till would stay locked.
    PendingSale sale{.clientRequestId = QStringLiteral("0d3f6a2e-8b1c-4d5e-9f60-7a8b9c0d1e2f"),
                     .serverUrl = QStringLiteral("http://127.0.0.1"),
                     .registerId = 1,
                     .cashSessionId = 11,
                     .lines = {CartLine{.product = productFromJson(fixtures::product(1, "حليب")),
                                        .quantity = 1e308}},
                     .payment = cashPayment()};
    QTest::newRow("pieces too many to price") << QByteArray::fromStdString(sale.toJson().dump());
}

void SaleFeaturePendingTest::aDamagedFileIsToldAndSetAside() {
    QFETCH(QByteArray, content);
    ControllerFixture f;
    seedCatalogue(f.server);
    const QString damaged = fileOf(f, QStringLiteral("0d3f6a2e-8b1c-4d5e-9f60-7a8b9c0d1e2f"));
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    f.logIn();
    AppController& c = f.controller;
    const QString aside = damaged + QStringLiteral(".damaged");
    QCOMPARE(c.errorMessage(),
             QStringLiteral("تعذرت قراءة بيع محفوظ على هذا الجهاز لم يُعرف بعدُ هل سجّله "
                            "الخادم، فنُقل ملفه جانبًا إلى ") +
                 QChar(0x2066) + aside + QChar(0x2069) +
                 QStringLiteral(". راجع سجل البيع قبل بيع البضاعة نفسها من جديد."));
    QVERIFY(!QFile::exists(damaged));
    QCOMPARE(bytesOf(aside), content);
    // Nothing to retry: the till sells as usual.
    QVERIFY(!c.sale().pendingSale());
    fillCart(c);
    SaleDesk desk(f.server);
    (void)awaitTask(c.sale().completeSale(cashPayment()));
    QCOMPARE(desk.recorded().size(), 1);
}

void SaleFeaturePendingTest::aSaleThatCannotBeKeptIsNotSent_data() {
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("a file stands where its folder would be") << false;
    QTest::newRow("the disk is full") << true;
}

void SaleFeaturePendingTest::aSaleThatCannotBeKeptIsNotSent() {
    QFETCH(bool, diskFull);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    fillCart(c);
    std::optional<FileSizeLimit> full;
    if (diskFull) {
        // The file can be made, but none of its bytes reach the disk.
        full.emplace(0);
    } else {
        QVERIFY(f.pendingSales.folder.remove());
        QFile blocking(f.pendingSales.folder.path());
        QVERIFY(blocking.open(QIODevice::WriteOnly));
        blocking.close();
    }
    f.forget();

    const TaskOutcome outcome = outcomeOf(c.sale().completeSale(cashPayment()));
    full.reset();
    QVERIFY(outcome.apiFailure);
    QVERIFY(outcome.failureText().startsWith(
        QStringLiteral("تعذر حفظ البيع على هذا الجهاز قبل إرساله، فلم يُرسل.")));
    QVERIFY(f.server.log().isEmpty());
    QVERIFY(!c.sale().pendingSale());
    QCOMPARE(c.sale().cart().size(), 2);
    if (diskFull) {
        // Nothing is left to come back at a login as a sale to send.
        QVERIFY(keptFiles(f).isEmpty());
        // With room again, the same cart is sold once.
        SaleDesk desk(f.server);
        (void)awaitTask(c.sale().completeSale(cashPayment()));
        QCOMPARE(desk.recorded().size(), 1);
    } else {
        QVERIFY(QFile::remove(f.pendingSales.folder.path()));
    }
}

void SaleFeaturePendingTest::aKeptFileThatStaysAfterItsAnswerIsTold_data() {
    QTest::addColumn<ScriptedResponse>("answer");
    QTest::addColumn<QString>("told");
    QTest::newRow("recorded") << ScriptedResponse::json(200, saleResultJson(41))
                              << QStringLiteral("سجّل الخادم البيع، لكن تعذر حذف ملفه المحفوظ ");
    QTest::newRow("refused") << ScriptedResponse::json(409, R"({"code":"insufficient_stock"})")
                             << QStringLiteral("رفض الخادم البيع، لكن تعذر حذف ملفه المحفوظ ");
}

void SaleFeaturePendingTest::aKeptFileThatStaysAfterItsAnswerIsTold() {
    QFETCH(ScriptedResponse, answer);
    QFETCH(QString, told);
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    SaleDesk desk(f.server);
    const QString id = sellAndLoseTheAnswer(f, desk);
    // Something no removal takes stands in the file's place.
    const QString file = fileOf(f, id);
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file + QStringLiteral("/held")));

    desk.script(answer);
    (void)outcomeOf(c.sale().completeSale(cashPayment()));
    QVERIFY(!c.sale().pendingSale());
    const QStringList words = c.sale().toldOnceWords();
    QCOMPARE(words.size(), 1);
    QVERIFY2(words.front().startsWith(told + QChar(0x2066) + file + QChar(0x2069)),
             qPrintable(words.front()));
    c.sale().dismissToldOnceWords();
    QVERIFY(c.sale().toldOnceWords().isEmpty());
    QVERIFY(QDir(file).removeRecursively());
}

void SaleFeaturePendingTest::aManagerSetsTheKeptSalesAside() {
    ControllerFixture f;
    seedCatalogue(f.server);
    f.logIn();
    AppController& c = f.controller;
    SaleDesk desk(f.server);
    const QString id = sellAndLoseTheAnswer(f, desk);
    // A cashier is not offered it, and is refused if asking all the same.
    QVERIFY(!c.sale().offersSetAside());
    QVERIFY_THROWS_EXCEPTION(ApiException, c.sale().setAsideKeptSales());
    QCOMPARE(keptFiles(f).size(), 1);
    // A sale kept for till 2 waits beside it.
    PendingSale other = *c.sale().pendingSale();
    other.clientRequestId = QStringLiteral("5b1e0c9d-2a3f-4b6c-8d7e-9f0a1b2c3d4e");
    other.registerId = 2;
    f.pendingSales.store.save(other);

    awaitTask(c.logout());
    f.server.onJson("POST", "/api/auth/login", fixtures::loginAnswer(2));
    f.logIn();
    QCOMPARE(c.sale().pendingSaleRequestId(), id);
    QVERIFY(c.sale().offersSetAside());
    QCOMPARE(c.sale().keptSalesShown().size(), 2);
    const QString question = c.sale().setAsideQuestion();
    QVERIFY2(question.contains(QStringLiteral("بيع بمبلغ 180.00 دج حُفظ على هذا الجهاز في ")) &&
                 question.contains(QStringLiteral("للكاشير «كاشير 2» على الخادم ")) &&
                 question.contains(QStringLiteral("في سجل البيع")),
             qPrintable(question));

    // Not while its send may be under way.
    const auto gate = std::make_shared<ResponseGate>();
    desk.script(ScriptedResponse::json(500, "{}").heldBy(gate));
    auto selling = c.sale().completeSale(cashPayment());
    QVERIFY(QTest::qWaitFor([&] { return c.busy(); }));
    QVERIFY_THROWS_EXCEPTION(ApiException, c.sale().setAsideKeptSales());
    gate->open();
    (void)outcomeOf(std::move(selling));
    QCOMPARE(c.sale().pendingSaleRequestId(), id);

    const QStringList aside = c.sale().setAsideKeptSales();
    QCOMPARE(aside, (QStringList{fileOf(f, id) + QStringLiteral(".set-aside"),
                                 fileOf(f, other.clientRequestId) + QStringLiteral(".set-aside")}));
    QVERIFY(keptFiles(f).size() == 2 && kept(f).isEmpty());
    QVERIFY(!c.sale().pendingSale());
    QVERIFY(!c.sale().pendingSaleWords());
    QVERIFY(c.sale().cart().isEmpty());
    QVERIFY(!c.sale().offersSetAside());
    // Asked again (a question left open meanwhile), there is nothing left, and no refusal.
    QCOMPARE(c.sale().setAsideKeptSales(), QStringList());
    // The till sells again, a sale of its own.
    fillCart(c);
    (void)awaitTask(c.sale().completeSale(cashPayment()));
    QCOMPARE(desk.recorded().size(), 2);
    QVERIFY(desk.recorded().back() != id);
}

ORVANE_TEST_GUILESS_MAIN(SaleFeaturePendingTest)
#include "test_sale_feature_pending.moc"
}  // namespace test_sale_feature_pending
