// The login screen through its real widgets, with a real controller against a fake store
// server on 127.0.0.1.
#include "core/json.h"
#include "models/session.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/pairing_dialog.h"

#include "app/app_controller.h"
#include "app/till_feature.h"
#include "support/await.h"
#include "support/controller_fixture.h"
#include "support/fake_store_server.h"
#include "support/memory_settings_store.h"
#include "support/temporary_pending_sales.h"
#include "support/renders.h"
#include "support/test_main.h"
#include "support/widget_driving.h"
#include "theme/app_theme.h"
#include "widgets/app_stat_card.h"
#include "widgets/app_text_field.h"

#include <QApplication>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include <memory>
#include <optional>

namespace test_login_screen {

namespace {

// Caption of the login button while the controller is idle; busyDisablesTheCard checks that it
// comes back once the held request is released.
const QString loginText = QStringLiteral("تسجيل الدخول");
// Caption the login button carries while the controller is busy with a request.
const QString connectingText = QStringLiteral("جاري الاتصال...");
// Error text that the pairing dialog's code field shows when the code is confirmed with fewer than
// eight digits; typing afterwards does not clear it.
const QString codeFormatText = QStringLiteral("أدخل رمز الاقتران المكوّن من 8 أرقام.");
// The register name from the pair reply goes between this prefix and pairedSuffix to make the
// success line under the form.
const QString pairedPrefix = QStringLiteral("تم اقتران الهاتف بالكاشير ");
const QString pairedSuffix = QStringLiteral(" بنجاح.");
// Hint shown with the error box after a 403 login reply; the tests compare the hint's text even
// while it is hidden.
const QString pairingHintText =
    QStringLiteral("الهاتف جديد ولم يُسجّل بعد. أنشئ رمزًا من جهاز المالك ثم أدخله هنا.");
const QString invalidCredentialsText = QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة.");

// Canned reply for the pair endpoint: registerId 2 differs from the registerId 1 the fixture
// stores, so a test can tell that the pairing saved its till, and registerName supplies the name
// in the success line.
const QByteArray pairAnswer =
    R"({"deviceId":3,"deviceName":"Till PC","registerId":2,"registerName":"كاشير 2"})";

// Processes pending events first so the grab shows the latest text and layout; a failed save fails
// the test but returns only from this helper.
void render(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    QVERIFY(widget->grab().save(renderPath(name)));
}

// A controller with settings pointing at the fake server, and a login screen on it.
struct LoginFixture {
    // Member order matters: server, store and pendingSales are built before the controller that
    // takes them, and they are destroyed in reverse, so the screen goes first and the controller
    // outlives it.
    FakeStoreServer server;
    MemorySettingsStore store;
    TemporaryPendingSales pendingSales;
    AppController controller{store, pendingSales.store};
    // Held by pointer so a test can destroy the screen while the controller keeps running a
    // request.
    std::unique_ptr<LoginScreen> screen;

    // Order of setup: listen, seed, write the settings, initialize the controller from them, then
    // build the screen so its fields start from the loaded values; qFatal stops the run instead of
    // leaving a fixture half built.
    LoginFixture() {
        if (!server.listen()) {
            qFatal("no loopback port for the fake store server");
        }
        server.seedStore();
        // registerId starts at 1 so the pair reply's 2 is visible; no password is stored, which is
        // why the password field starts empty and an untouched form posts an empty password.
        store.values = {
            {QStringLiteral("legacySettingsMigrated"), true},
            {QStringLiteral("serverUrl"), server.baseUrl()},
            {QStringLiteral("username"), QStringLiteral("cashier")},
            {QStringLiteral("registerId"), qint64(1)},
            {QStringLiteral("deviceId"), QStringLiteral("0b7e3f52-1c4d-4e8a-9f21-5a6b7c8d9e0f")},
            {QStringLiteral("deviceName"), QStringLiteral("Till PC")},
        };
        // Blocks until the controller's initialize task has finished, before any widget reads its
        // state.
        awaitTask(controller.initialize());
        screen = std::make_unique<LoginScreen>(controller);
        // 1280 x 800 is wide enough for the wide layout that fieldsStartFromTheSettings expects.
        screen->resize(1280, 800);
        screen->show();
        // Mouse clicks and grabs need a window that is actually on screen.
        if (!QTest::qWaitForWindowExposed(screen.get())) {
            qFatal("the login screen was not exposed");
        }
    }

    // Finds a descendant by object name and aborts the run if it is absent, so every accessor
    // below returns a usable pointer.
    template <typename T>
    T* child(const char* name) const {
        T* found = screen->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) {
            qFatal("no child %s", name);
        }
        return found;
    }
    // Trailing underscore keeps the accessor apart from the server member.
    AppTextField* server_() const { return child<AppTextField>("serverField"); }
    AppTextField* username() const { return child<AppTextField>("usernameField"); }
    AppTextField* password() const { return child<AppTextField>("passwordField"); }
    QPushButton* loginButton() const { return child<QPushButton>("loginButton"); }
    QPushButton* pairButton() const { return child<QPushButton>("pairButton"); }
    QLabel* errorBox() const { return child<QLabel>("loginError"); }
    QLabel* pairingBox() const { return child<QLabel>("pairingMessage"); }
    QLabel* hint() const { return child<QLabel>("pairingHint"); }

    // Clicks the login button and waits for the action to end.
    void clickLogin() {
        QTest::mouseClick(loginButton(), Qt::LeftButton);
        waitIdle();
    }
    // Polls the controller's busy flag for up to ten seconds; a test that expects a follow-up
    // login waits for that login itself.
    void waitIdle() {
        QVERIFY(QTest::qWaitFor([this] { return !controller.busy(); }, 10000));
    }

    // Clicks the pairing button and hands back the dialog it opened.
    PairingDialog* openPairingDialog() {
        QTest::mouseClick(pairButton(), Qt::LeftButton);
        PairingDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = screen->findChild<PairingDialog*>();
                return dialog != nullptr && dialog->isVisible();
            },
            3000);
        return shown ? dialog : nullptr;
    }

    // Types a code into an open dialog and presses Enter in the field.
    void pairWith(const QString& code) {
        PairingDialog* dialog = openPairingDialog();
        QVERIFY(dialog != nullptr);
        QTest::keyClicks(dialog->codeField()->lineEdit(), code);
        QTest::keyClick(dialog->codeField()->lineEdit(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor(
            [&] { return server.requestsTo("POST", "/api/devices/pair").size() == 1; }, 5000));
        waitIdle();
    }

    // True once any login POST has reached the fake server.
    bool loginRequested() const { return !server.requestsTo("POST", "/api/auth/login").isEmpty(); }
};

// Only the typed text of an address or code field runs left to right: the field, its icon at
// the start of the line (the right) and its help line keep the screen's direction.
void onlyTheTextRunsLeftToRight(AppTextField* field) {
    QCOMPARE(field->lineEdit()->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(field->layoutDirection(), Qt::RightToLeft);
    QLabel* icon = nullptr;
    for (QLabel* label : field->findChildren<QLabel*>()) {
        QCOMPARE(label->layoutDirection(), Qt::RightToLeft);
        if (!label->pixmap().isNull()) {
            icon = label;
        }
    }
    QVERIFY(icon != nullptr);
    QVERIFY(icon->mapTo(field, QPoint(0, 0)).x() >
            field->lineEdit()->mapTo(field, QPoint(0, 0)).x());
}

}  // namespace

class LoginScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The stored address and user name fill the fields, the password starts empty and masked, and
    // every message box is hidden until something happens.
    void fieldsStartFromTheSettings() {
        LoginFixture f;
        QCOMPARE(f.server_()->text(), f.server.baseUrl());
        STEP(onlyTheTextRunsLeftToRight(f.server_()));
        QCOMPARE(f.username()->text(), QStringLiteral("cashier"));
        QCOMPARE(f.password()->text(), QString());
        QCOMPARE(f.password()->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(f.loginButton()->text(), loginText);
        QVERIFY(f.pairButton()->isEnabled());
        QVERIFY(!f.errorBox()->isVisible());
        QVERIFY(!f.pairingBox()->isVisible());
        QVERIFY(!f.hint()->isVisible());
        QVERIFY(f.screen->isWideLayout());
        render(f.screen.get(), QStringLiteral("login_empty"));

        // The eye button flips what the password field shows.
        auto* eye = f.child<QToolButton>("passwordVisibilityButton");
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(f.password()->lineEdit()->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(f.password()->lineEdit()->echoMode(), QLineEdit::Password);

        // Narrow windows stack the card under the presentation, at most 520 wide.
        f.screen->resize(700, 1000);
        QCoreApplication::processEvents();
        QVERIFY(!f.screen->isWideLayout());
        QVERIFY(f.child<QWidget>("loginCard")->width() <= LoginScreen::narrowCardMaxWidth);
        QVERIFY(f.child<QWidget>("loginCard")->y() > f.child<QWidget>("loginPresentation")->y());
        render(f.screen.get(), QStringLiteral("login_narrow"));
    }

    // Two till sizes times two message sets give four rows, tagged for example "1366x768: error
    // and pairing hint".
    void theColumnFitsATillScreenWithItsMessages_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("paired");
        for (const QSize screen : {QSize(1366, 768), QSize(1280, 800)}) {
            const QByteArray size =
                QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height());
            QTest::newRow(size + ": error and pairing hint") << screen << false;
            QTest::newRow(size + ": and the pairing's line") << screen << true;
        }
    }

    // A device the server does not know: under the fields the error box and the pairing hint,
    // and the whole column shows on a till screen (1366 x 768, 1280 x 800) without scrolling,
    // the footer included. With a pairing's line as well, the footer may scroll, the buttons
    // may not.
    void theColumnFitsATillScreenWithItsMessages() {
        // With the password filled, a successful pairing goes on to a login by itself, which the
        // 403 below refuses; without pairing the login button is clicked directly.
        QFETCH(QSize, screen);
        QFETCH(bool, paired);
        LoginFixture f;
        f.screen->resize(screen);
        // The device_not_registered code in a 403 reply is what brings up the pairing hint next to
        // the error box.
        f.server.onJson("POST", "/api/auth/login", R"({"code":"device_not_registered"})", 403);
        f.server.onJson("POST", "/api/devices/pair", pairAnswer);
        f.password()->setText(QStringLiteral("secret"));
        if (paired) {
            f.pairWith(QStringLiteral("12345678"));
            QVERIFY(
                QTest::qWaitFor([&] { return f.loginRequested() && !f.controller.busy(); }, 10000));
        } else {
            f.clickLogin();
        }
        QVERIFY(f.errorBox()->isVisible() && f.hint()->isVisible());
        QCOMPARE(f.pairingBox()->isVisible(), paired);
        // Layouts must finish before geometry is measured.
        settleLayouts();
        render(f.screen.get(), QStringLiteral("login_%1x%2_%3error_and_hint")
                                   .arg(screen.width())
                                   .arg(screen.height())
                                   .arg(paired ? QStringLiteral("paired_") : QString()));
        auto* scroll = f.child<QScrollArea>("loginScroll");
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        // The viewport and each part are compared in global coordinates so their nesting inside
        // the scroll area does not matter.
        const QRect view(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size());
        QList<QWidget*> shown = {f.child<QLabel>("loginTitle"), f.loginButton(), f.pairButton()};
        if (!paired) {
            shown << f.child<QLabel>("loginFooter");
            // A maximum of 0 means the column has no scroll range at all; with the pairing line
            // only the title and the two buttons must be in view.
            QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        }
        for (QWidget* part : shown) {
            const QRect at(part->mapToGlobal(QPoint(0, 0)), part->size());
            QVERIFY2(view.contains(at), qPrintable(part->objectName()));
        }
    }

    // The spreadsheet card's ".xlsx": its dot stands on the reading side of "xlsx" (right of
    // it, between the word and "تصدير"), not left of it where it reads as a full stop.
    void theExtensionsDotIsReadBeforeItsWord() {
        // Lays out the Excel card's caption with its own font and direction on a single 1000-wide
        // line, then compares glyph positions.
        LoginFixture f;
        QLabel* caption = nullptr;
        for (AppStatCard* card : f.screen->findChildren<AppStatCard*>()) {
            if (card->value() == QStringLiteral("Excel")) {
                caption = card->captionLabel();
            }
        }
        QVERIFY(caption);
        QTextLayout layout(caption->text(), caption->font());
        QTextOption option(Qt::AlignRight);
        option.setTextDirection(caption->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(1000);
        layout.endLayout();
        std::optional<qreal> dot;
        std::optional<qreal> wordRight;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // Glyph index 0 means the character is missing from that run's font, so such matches
            // are skipped; runs in other fonts cannot be mistaken for a dot or an x.
            const QList<quint32> dots = run.rawFont().glyphIndexesForString(QStringLiteral("."));
            const QList<quint32> xs = run.rawFont().glyphIndexesForString(QStringLiteral("x"));
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i) {
                const qreal x = run.positions().at(i).x();
                if (!dots.isEmpty() && dots.front() != 0 &&
                    run.glyphIndexes().at(i) == dots.front()) {
                    dot = x;
                }
                if (!xs.isEmpty() && xs.front() != 0 && run.glyphIndexes().at(i) == xs.front()) {
                    // ".xlsx" has two x glyphs; keeping the largest position gives the right edge
                    // of the word, which the dot must exceed.
                    wordRight = std::max(wordRight.value_or(x), x);
                }
            }
        }
        QVERIFY(dot && wordRight);
        QVERIFY2(*dot > *wordRight,
                 qPrintable(QStringLiteral("dot at %1, last x at %2").arg(*dot).arg(*wordRight)));
        // Pins the caption so the position check above measures this exact text.
        QCOMPARE(caption->text(), QStringLiteral("تصدير .xlsx متعدد الأوراق"));
    }

    // An emptied user name and the untouched password are posted as two empty strings, without
    // being checked locally first; the 401 reply gives the credentials error and no pairing hint.
    void emptyFieldsArePostedAsTheyAre() {
        LoginFixture f;
        f.server.onJson("POST", "/api/auth/login", "{}", 401);
        f.username()->setText(QString());
        f.clickLogin();
        const auto logins = f.server.requestsTo("POST", "/api/auth/login");
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins.first().body, QByteArray(R"({"username":"","password":""})"));
        QVERIFY(f.errorBox()->isVisible());
        QCOMPARE(f.errorBox()->text(), invalidCredentialsText);
        QVERIFY(!f.hint()->isVisible());
    }

    // The user name loses its outer spaces while the password keeps every space; with no canned
    // login reply the test expects a session from the seeded store.
    void theUserNameIsSentTrimmedAndThePasswordAsTyped() {
        LoginFixture f;
        f.username()->setText(QStringLiteral("  cashier "));
        QTest::keyClicks(f.password()->lineEdit(), QStringLiteral(" se cret "));
        // Enter in the password field logs in.
        QTest::keyClick(f.password()->lineEdit(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return f.controller.session().has_value(); }, 10000));
        QCOMPARE(f.server.requestsTo("POST", "/api/auth/login").first().body,
                 QByteArray(R"({"username":"cashier","password":" se cret "})"));
        QVERIFY(!f.errorBox()->isVisible());
    }

    // The held login keeps the controller busy, so every control on the card can be checked
    // disabled with the connecting caption.
    void busyDisablesTheCard() {
        LoginFixture f;
        const auto gate = f.server.hold("POST", "/api/auth/login");
        f.password()->setText(QStringLiteral("secret"));
        QTest::mouseClick(f.loginButton(), Qt::LeftButton);
        // Two requests: the health check that precedes each call, then the held login.
        QVERIFY(f.server.waitForRequests(2));
        QVERIFY(f.controller.busy());
        for (QWidget* control :
             {static_cast<QWidget*>(f.server_()), static_cast<QWidget*>(f.username()),
              static_cast<QWidget*>(f.password()), static_cast<QWidget*>(f.loginButton()),
              static_cast<QWidget*>(f.pairButton())}) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        }
        QCOMPARE(f.loginButton()->text(), connectingText);
        render(f.screen.get(), QStringLiteral("login_busy"));

        gate->open();
        QVERIFY(QTest::qWaitFor([&] { return f.controller.session().has_value(); }, 10000));
        f.waitIdle();
        QVERIFY(f.loginButton()->isEnabled());
        QVERIFY(f.pairButton()->isEnabled());
        QCOMPARE(f.loginButton()->text(), loginText);
    }

    // Both 403 rows show the hint, even one whose body has no code; the 401 row shows the error
    // without it.
    void theHintFollowsTheProblemCode_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hint");
        QTest::newRow("device_not_registered")
            << 403 << QByteArray(R"({"code":"device_not_registered"})") << true;
        QTest::newRow("bare 403 is login_forbidden") << 403 << QByteArray("{}") << true;
        QTest::newRow("invalid_credentials") << 401 << QByteArray("{}") << false;
    }

    // The error box shows whatever message the controller stored, and clearError hides the error
    // box and the hint together.
    void theHintFollowsTheProblemCode() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hint);
        LoginFixture f;
        f.server.onJson("POST", "/api/auth/login", body, status);
        f.password()->setText(QStringLiteral("secret"));
        f.clickLogin();
        // The box shows the stored text, whatever it is.
        QVERIFY(f.controller.errorMessage().has_value());
        QVERIFY(f.errorBox()->isVisible());
        QCOMPARE(f.errorBox()->text(), *f.controller.errorMessage());
        QCOMPARE(f.hint()->isVisible(), hint);
        QCOMPARE(f.hint()->text(), pairingHintText);
        QVERIFY(f.pairButton()->isEnabled());
        // Only one row renders, so the saved image is not overwritten by the other rows.
        if (QByteArray(QTest::currentDataTag()) == "device_not_registered") {
            render(f.screen.get(), QStringLiteral("login_error_and_hint"));
        }

        f.controller.clearError();
        QVERIFY(!f.errorBox()->isVisible());
        QVERIFY(!f.hint()->isVisible());
    }

    // The code field accepts only ASCII digits, at most eight of them, and refuses to close the
    // dialog on a shorter code.
    void theCodeFieldTakesEightDigitsOnly() {
        LoginFixture f;
        PairingDialog* dialog = f.openPairingDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        AppTextField* field = dialog->codeField();
        STEP(onlyTheTextRunsLeftToRight(field));
        // Focus is accepted from any of three views, since which one reports it can vary with the
        // window system.
        QVERIFY(field->lineEdit()->hasFocus() || QApplication::focusWidget() == field->lineEdit() ||
                dialog->focusWidget() == field->lineEdit());

        QTest::keyClicks(field->lineEdit(), QStringLiteral("12ab34"));
        QCOMPARE(field->text(), QStringLiteral("1234"));
        // A paste keeps its ASCII digits, Arabic-Indic ones included out, up to eight.
        field->lineEdit()->insert(QStringLiteral("-5٧6 78 90"));
        QCOMPARE(field->text(), QStringLiteral("12345678"));
        QTest::keyClicks(field->lineEdit(), QStringLiteral("9"));
        QCOMPARE(field->text(), QStringLiteral("12345678"));
        QCOMPARE(field->counterText(), QStringLiteral("8/8"));

        // Seven digits: the dialog stays with the format message, which typing does not clear.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), QStringLiteral("1234567"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pairingConfirmButton")),
                          Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(field->errorText(), codeFormatText);
        render(dialog, QStringLiteral("pairing_dialog_error"));
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(field->errorText(), codeFormatText);

        // Cancelling deletes the dialog, so findChild comes back null, and no pair request was
        // ever sent.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pairingCancelButton")),
                          Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return f.screen->findChild<PairingDialog*>() == nullptr; },
                                3000));
        QVERIFY(f.server.requestsTo("POST", "/api/devices/pair").isEmpty());
    }

    // The three ways of closing the dialog without confirming it.
    void dismissingTheDialogChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << QStringLiteral("cancel");
        QTest::newRow("outside click") << QStringLiteral("outside");
        QTest::newRow("escape") << QStringLiteral("escape");
    }

    // A full code is typed and the address changed before dismissing, to show that neither is sent
    // nor touched.
    void dismissingTheDialogChangesNothing() {
        QFETCH(QString, how);
        LoginFixture f;
        f.server_()->setText(QStringLiteral("10.0.0.7:5088"));
        PairingDialog* dialog = f.openPairingDialog();
        QVERIFY(dialog != nullptr);
        render(dialog, QStringLiteral("pairing_dialog"));
        QTest::keyClicks(dialog->codeField()->lineEdit(), QStringLiteral("12345678"));
        if (how == u"cancel") {
            QTest::mouseClick(
                dialog->findChild<QPushButton*>(QStringLiteral("pairingCancelButton")),
                Qt::LeftButton);
        } else if (how == u"outside") {
            // Clicks a point near the dialog widget's corner, which this row treats as a click
            // outside the dialog's card.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        } else {
            QTest::keyClick(dialog->codeField()->lineEdit(), Qt::Key_Escape);
        }
        QVERIFY(QTest::qWaitFor([&] { return f.screen->findChild<PairingDialog*>() == nullptr; },
                                3000));
        // Waits 50 ms for any request to show up, then checks again that none did.
        QVERIFY(nothingHappensWithin(50, [&] { return f.server.requests().isEmpty(); }));
        QVERIFY(f.server.requests().isEmpty());
        QCOMPARE(f.server_()->text(), QStringLiteral("10.0.0.7:5088"));
        QVERIFY(!f.pairingBox()->isVisible());
        QVERIFY(!f.errorBox()->isVisible());
        QCOMPARE(f.screen->pairingMessage(), std::nullopt);
    }

    // Rows fix the rule for the automatic login: the user name must be non-empty after trimming,
    // while a password counts if it is non-empty as typed, spaces included.
    void aPairingLogsInAtOnceWhenTheFormIsFilled_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("logsIn");
        QTest::newRow("both filled")
            << QStringLiteral("cashier") << QStringLiteral("secret") << true;
        QTest::newRow("password of spaces")
            << QStringLiteral("cashier") << QStringLiteral("   ") << true;
        QTest::newRow("empty password") << QStringLiteral("cashier") << QString() << false;
        QTest::newRow("user name of spaces")
            << QStringLiteral("   ") << QStringLiteral("secret") << false;
    }

    void aPairingLogsInAtOnceWhenTheFormIsFilled() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, logsIn);
        LoginFixture f;
        f.server.onJson("POST", "/api/devices/pair", pairAnswer);
        // Typed untidy: the pairing saves and shows the normalised address.
        f.server_()->setText(QStringLiteral("  ") + f.server.baseUrl() + QStringLiteral("/ "));
        f.username()->setText(username);
        f.password()->setText(password);

        f.pairWith(QStringLiteral("12345678"));
        QCOMPARE(f.server.requestsTo("POST", "/api/devices/pair").first().body,
                 QByteArray(R"({"code":"12345678"})"));
        QCOMPARE(f.server_()->text(), f.server.baseUrl());
        QCOMPARE(f.server_()->lineEdit()->cursorPosition(), f.server.baseUrl().size());
        const QString paired = pairedPrefix + QStringLiteral("كاشير 2") + pairedSuffix;
        QCOMPARE(f.screen->pairingMessage(), std::optional<QString>(paired));
        QVERIFY(f.pairingBox()->isVisible());
        QCOMPARE(f.pairingBox()->text(), paired);

        if (logsIn) {
            QVERIFY(QTest::qWaitFor([&] { return f.controller.session().has_value(); }, 10000));
            // Each call is preceded by a health check: health, pair, health, login.
            QCOMPARE(
                f.server.log().mid(0, 4),
                (QStringList{
                    QStringLiteral("GET /api/health"), QStringLiteral("POST /api/devices/pair"),
                    QStringLiteral("GET /api/health"), QStringLiteral("POST /api/auth/login")}));
            // The login picks the till the pairing saved.
            QCOMPARE(f.controller.till().currentRegister()->id, 2);
            // The password is sent exactly as typed, so the spaces-only row arrives as spaces.
            const Json body = bodyOf(f.server.requestsTo("POST", "/api/auth/login").first());
            QCOMPARE(QString::fromStdString(body["password"].get<std::string>()), password);
        } else {
            QVERIFY(nothingHappensWithin(100, [&] { return !f.loginRequested(); }));
            QVERIFY(!f.loginRequested());
            QVERIFY(!f.controller.session().has_value());
            // Without a login the pairing's till is still saved in the settings.
            QCOMPARE(f.controller.settings().registerId(), 2);
        }
    }

    // A 400 pair reply leaves the typed address untouched, shows the controller's error, starts no
    // login and keeps registerId at 1.
    void aFailedPairingKeepsTheTypedAddress() {
        LoginFixture f;
        f.server.onJson("POST", "/api/devices/pair",
                        R"({"code":"invalid_pairing_code","title":"رمز الاقتران غير صالح."})", 400);
        const QString typed = QStringLiteral("127.0.0.1:%1/").arg(f.server.port());
        f.server_()->setText(typed);
        f.password()->setText(QStringLiteral("secret"));
        f.pairWith(QStringLiteral("87654321"));
        QCOMPARE(f.server_()->text(), typed);
        QVERIFY(f.errorBox()->isVisible());
        QCOMPARE(f.errorBox()->text(), *f.controller.errorMessage());
        QVERIFY(!f.pairingBox()->isVisible());
        QVERIFY(!f.loginRequested());
        QCOMPARE(f.controller.settings().registerId(), 1);
    }

    // A refused login after a good pairing shows the credentials error while the pairing's success
    // line stays visible.
    void aFailedLoginAfterPairingKeepsTheSuccessLine() {
        LoginFixture f;
        f.server.onJson("POST", "/api/devices/pair", pairAnswer);
        f.server.onJson("POST", "/api/auth/login", "{}", 401);
        f.password()->setText(QStringLiteral("wrong"));
        f.pairWith(QStringLiteral("12345678"));
        QVERIFY(QTest::qWaitFor([&] { return f.loginRequested() && !f.controller.busy(); }, 10000));
        QVERIFY(f.errorBox()->isVisible());
        QCOMPARE(f.errorBox()->text(), invalidCredentialsText);
        QVERIFY(f.pairingBox()->isVisible());
        QVERIFY(f.pairingBox()->text().startsWith(pairedPrefix));
        render(f.screen.get(), QStringLiteral("login_paired_then_refused"));
    }

    // The pair request is held until the screen is destroyed; the controller still saves the till,
    // and no login follows because the screen that would start it is gone.
    void theScreenMayGoWhileAPairingRuns() {
        LoginFixture f;
        f.server.onJson("POST", "/api/devices/pair", pairAnswer);
        const auto gate = f.server.hold("POST", "/api/devices/pair");
        f.password()->setText(QStringLiteral("secret"));
        PairingDialog* dialog = f.openPairingDialog();
        QVERIFY(dialog != nullptr);
        QTest::keyClicks(dialog->codeField()->lineEdit(), QStringLiteral("12345678"));
        QTest::keyClick(dialog->codeField()->lineEdit(), Qt::Key_Return);
        QVERIFY(QTest::qWaitFor(
            [&] { return !f.server.requestsTo("POST", "/api/devices/pair").isEmpty(); }, 5000));
        f.screen.reset();
        gate->open();
        f.waitIdle();
        // The pairing completed in the controller; nobody was left to log in.
        QTRY_COMPARE(f.controller.settings().registerId(), 2);
        QVERIFY(nothingHappensWithin(100, [&] { return !f.loginRequested(); }));
        QVERIFY(!f.loginRequested());
    }
};

ORVANE_TEST_MAIN(LoginScreenTest)
#include "test_login_screen.moc"
}  // namespace test_login_screen
