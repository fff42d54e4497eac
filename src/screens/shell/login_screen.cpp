/*
 * Builds the login screen: a scrolled column over a painted dark gradient, holding a presentation
 * side (header, pills and stat cards) and a card with the server, user and password fields, an
 * error box, a pairing box and hint, and the login and pairing buttons. The constructor builds
 * both sides, then follows the controller's changed signal, and followController mirrors the busy
 * state, the error text and the pairing offer onto the card. updateArrangement runs on the
 * screen's and the viewport's resizes; it fixes the body's width and sets the two sides beside
 * each other or stacked. submit hands the typed fields to the controller's login, while pairDevice
 * runs a pairing through its dialog, shows the register's name and then logs in when the user name
 * and password are filled.
 */
#include "screens/shell/login_screen.h"

#include "app/app_controller.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/text.h"
#include "models/session.h"
#include "screens/shell/pairing_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/dialog_seam.h"
#include "widgets/fire_and_forget.h"
#include "widgets/progress_spinner.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Left and right margin of the content; updateArrangement subtracts it twice from the viewport's
// width.
constexpr int outerPadding = 24;
// Above and under the content: a till screen of 768 px holds the whole card with its messages.
constexpr int outerVerticalPadding = 16;
// Inner padding of the login card; buildCard adds it to the card's shadow margins.
constexpr int loginCardPadding = 28;
constexpr int loginCardVerticalPadding = 22;

// A pairing's success line is prefix, register name, suffix; both recordedText and pairDevice
// build it this way.
const QString pairingSuccessPrefix = QStringLiteral("تم اقتران الهاتف بالكاشير ");
const QString pairingSuccessSuffix = QStringLiteral(" بنجاح.");

// A rounded box of text in one pair of container colours (the error and the pairing lines).
class MessageBox : public QLabel {
public:
    // Plain text, so an error message is shown literally and never read as markup; the Minimum
    // vertical policy lets the box grow to its wrapped height but not shrink below it.
    MessageBox(const QColor& fill, const QColor& textColor, QWidget* parent)
        : QLabel(parent), fill_(fill) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setContentsMargins(14, 10, 14, 10);
        setFont(AppTheme::font(AppTheme::TextRole::BodyMedium));
        AppTheme::setTextColor(this, textColor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }

protected:
    // The fill's painter lives in its own scope, so it has ended before QLabel::paintEvent opens
    // its own painter on the same widget; Qt lets only one painter work on a device at a time.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(AppPaint::roundedRect(rect(), AppTheme::fieldRadius), fill_);
        }
        QLabel::paintEvent(event);
    }

private:
    QColor fill_;
};

// Word wrap lets a long line break within the card's width instead of widening the card.
QLabel* centredLabel(const QString& text, AppTheme::TextRole role, QWidget* parent,
                     const QColor& color = QColor()) {
    QLabel* label = makeLabel(text, role, parent, color);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

LoginScreen::LoginScreen(AppController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("loginScreen"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scroll area lets the card scroll when the window is too short. Horizontal scrolling
    // stays off because updateArrangement fixes the body's width to the viewport's width.
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("loginScroll"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The gradient is painted by the screen itself and shows through.
    scrollArea_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scrollArea_->viewport()->setAutoFillBackground(false);
    // A viewport can change width without the screen resizing, for instance when the vertical
    // scroll bar appears; eventFilter relays those resizes to updateArrangement.
    scrollArea_->viewport()->installEventFilter(this);
    outer->addWidget(scrollArea_);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(outerPadding, outerVerticalPadding, outerPadding,
                               outerVerticalPadding);
    // The equal stretches above and below the body centre it vertically when the content is
    // shorter than the viewport.
    column->addStretch(1);
    body_ = new QWidget(content);
    column->addWidget(body_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scrollArea_->setWidget(content);
    // QScrollArea turns the background of its widget on; the gradient must show through.
    content->setAutoFillBackground(false);

    // updateArrangement flips this layout's direction between side by side and stacked.
    arrangement_ = new QBoxLayout(QBoxLayout::LeftToRight, body_);
    arrangement_->setContentsMargins(0, 0, 0, 0);
    arrangement_->setSpacing(18);
    presentation_ = buildPresentation();
    card_ = buildCard();
    arrangement_->addWidget(presentation_, 1);
    arrangement_->addWidget(card_, 0);

    busyAnimation_.setInterval(ProgressSpinner::frameIntervalMs);
    connect(&busyAnimation_, &QTimer::timeout, this, [this] {
        // Each tick advances the angle one frame step; fmod keeps it in [0, 360), so the angle
        // never grows without bound during a long wait.
        busyAngle_ = std::fmod(busyAngle_ + ProgressSpinner::degreesPerFrame, 360.0);
        updateBusySpinner();
    });

    // The first followController call shows the current state at once, and the first
    // updateArrangement fits the layout before any resize event arrives.
    connect(&controller_, &AppController::changed, this, &LoginScreen::followController);
    followController();
    updateArrangement();
}

LoginScreen::~LoginScreen() = default;

QWidget* LoginScreen::buildPresentation() {
    auto* presentation = new QWidget(body_);
    presentation->setObjectName(QStringLiteral("loginPresentation"));
    auto* column = new QVBoxLayout(presentation);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The pills are handed to the header, which lays them out.
    QList<QWidget*> pills = {
        new StatusPill(QStringLiteral("Offline-first"), QStringLiteral("cloud_off")),
        new StatusPill(QStringLiteral("Android + Windows"), QStringLiteral("devices")),
        new StatusPill(QStringLiteral("LAN / Wi-Fi"), QStringLiteral("sync")),
    };
    auto* header =
        new AppPageHeader(QStringLiteral("Orvane POS"),
                          QStringLiteral("تصميم عملي وعصري لإدارة البيع المحلي، مع مزامنة فورية "
                                         "للمخزون ودعم المنتجات الموزونة والعمل دون إنترنت."),
                          QStringLiteral("storefront"), pills, presentation);
    header->setObjectName(QStringLiteral("loginHeader"));
    column->addWidget(header);

    auto* stats = new QWidget(presentation);
    stats->setObjectName(QStringLiteral("loginStats"));
    auto* flow = new FlowLayout(stats, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    struct Stat {
        QString label, value, caption, icon;
    };
    const QList<Stat> figures = {
        {QStringLiteral("بيع سريع"), QStringLiteral("POS"), QStringLiteral("واجهة واضحة للكاشير"),
         QStringLiteral("point_of_sale")},
        {QStringLiteral("منتجات موزونة"), QStringLiteral("EAN-13"),
         QStringLiteral("PLU + الوزن أو السعر"), QStringLiteral("scale")},
        // No isolate around ".xlsx": laid out left to right, its dot would stand left of the
        // word, where a right-to-left reader takes it for a full stop ("تصدير xlsx. متعدد").
        // Plain, the dot stays on the reading side of "xlsx".
        {QStringLiteral("تقارير احترافية"), QStringLiteral("Excel"),
         QStringLiteral("تصدير .xlsx متعدد الأوراق"), QStringLiteral("table_view")},
    };
    for (const Stat& figure : figures) {
        auto* card = new AppStatCard(figure.label, figure.value, figure.icon, figure.caption,
                                     std::nullopt, stats);
        // The fixed width lets the flow layout wrap the three cards onto further rows when the
        // presentation is narrow.
        card->setFixedWidth(240);
        flow->addWidget(card);
    }
    column->addWidget(stats);
    column->addStretch(1);
    return presentation;
}

AppCard* LoginScreen::buildCard() {
    auto* card = new AppCard(body_);
    card->setObjectName(QStringLiteral("loginCard"));
    // Light, with a thin gold border.
    AppPaint::Look look = AppCard::cardLook();
    // The card keeps its usual look except for the border, which becomes gold at 55% opacity.
    look.border = AppTheme::withAlpha(AppTheme::gold, 0.55);
    card->setLook(look);
    const QMargins padding(loginCardPadding, loginCardVerticalPadding, loginCardPadding,
                           loginCardVerticalPadding);
    card->setPadding(padding);
    auto* column = new QVBoxLayout(card);
    // The layout's margins are the shadow margins plus the padding, so the fields sit inside the
    // painted card and not over its shadow.
    column->setContentsMargins(AppPaint::cardShadowMargins() + padding);
    column->setSpacing(8);

    QLabel* title =
        centredLabel(QStringLiteral("تسجيل الدخول"), AppTheme::TextRole::HeadlineSmall, card);
    title->setObjectName(QStringLiteral("loginTitle"));
    column->addWidget(title);
    column->addWidget(
        centredLabel(QStringLiteral("أدخل عنوان الخادم المحلي وبيانات المستخدم للمتابعة."),
                     AppTheme::TextRole::BodyMedium, card, AppTheme::mutedText));
    column->addSpacing(4);

    // Only the address and the user name are prefilled from the settings; the password field
    // always starts empty.
    const LocalSettings& settings = controller_.settings();

    serverField_ = new AppTextField(QStringLiteral("عنوان الخادم المحلي"), card);
    serverField_->setObjectName(QStringLiteral("serverField"));
    // The typed address reads left to right; label and icon keep the screen's direction.
    serverField_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    serverField_->setHint(QStringLiteral("http://192.168.1.20:5088"));
    serverField_->setLeadingIcon(QStringLiteral("dns"));
    // These hints steer an on-screen keyboard: URL characters, with no capitals or predictions.
    serverField_->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly |
                                                  Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    serverField_->setText(settings.serverUrl());
    column->addWidget(serverField_);

    usernameField_ = new AppTextField(QStringLiteral("اسم المستخدم"), card);
    usernameField_->setObjectName(QStringLiteral("usernameField"));
    usernameField_->setLeadingIcon(QStringLiteral("person"));
    usernameField_->lineEdit()->setInputMethodHints(Qt::ImhNoAutoUppercase |
                                                    Qt::ImhNoPredictiveText);
    usernameField_->setText(settings.username());
    column->addWidget(usernameField_);

    passwordField_ = new AppTextField(QStringLiteral("كلمة المرور"), card);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    passwordField_->setLeadingIcon(QStringLiteral("lock"));
    passwordField_->lineEdit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                                    Qt::ImhNoAutoUppercase |
                                                    Qt::ImhNoPredictiveText);
    // With Qt::TabFocus, a click on the toggle does not take the focus, so the caret stays in the
    // password field.
    passwordToggle_ = makeIconButton(QStringLiteral("visibility"), QString());
    passwordToggle_->setObjectName(QStringLiteral("passwordVisibilityButton"));
    passwordToggle_->setFocusPolicy(Qt::TabFocus);
    passwordField_->setTrailingWidget(passwordToggle_);
    connect(passwordToggle_, &QToolButton::clicked, this,
            [this] { setPasswordObscured(!obscurePassword_); });
    // Return in the password field submits just as the button does; fireAndForget starts the
    // coroutine without awaiting it.
    connect(passwordField_, &AppTextField::returnPressed, this,
            [this] { fireAndForget(submit()); });
    // This call follows the toggle's creation because it also sets the toggle's icon, tooltip and
    // accessible name.
    setPasswordObscured(true);
    column->addWidget(passwordField_);

    // Not hidden here: followController, run at the end of the constructor, hides it while the
    // error text is empty.
    errorBox_ = new MessageBox(AppTheme::errorContainer, AppTheme::onErrorContainer, card);
    errorBox_->setObjectName(QStringLiteral("loginError"));
    column->addWidget(errorBox_);

    pairingBox_ = new MessageBox(AppTheme::primaryContainer, AppTheme::onPrimaryContainer, card);
    pairingBox_->setObjectName(QStringLiteral("pairingMessage"));
    // Hidden until a pairing succeeds; only pairDevice shows it.
    pairingBox_->hide();
    column->addWidget(pairingBox_);

    // followController shows or hides the hint according to shouldOfferDevicePairing.
    pairingHint_ = centredLabel(
        QStringLiteral("الهاتف جديد ولم يُسجّل بعد. أنشئ رمزًا من جهاز المالك ثم أدخله هنا."),
        AppTheme::TextRole::BodyMedium, card, AppTheme::onSurfaceVariant);
    pairingHint_->setObjectName(QStringLiteral("pairingHint"));
    column->addWidget(pairingHint_);

    loginButton_ = new QPushButton(QStringLiteral("تسجيل الدخول"), card);
    loginButton_->setObjectName(QStringLiteral("loginButton"));
    loginButton_->setIconSize(QSize(20, 20));
    // Ink with gold text and a thin gold outline: the one button of its kind.
    loginButton_->setStyleSheet(
        QStringLiteral(
            "QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
            " border-radius: %4px; padding: 10px 20px; font-weight: 800; text-align: center; }"
            "QPushButton:hover { background-color: %5; }"
            "QPushButton:pressed { background-color: %6; }"
            "QPushButton:disabled { background-color: %7; color: %8; border-color: %9; }")
            .arg(AppTheme::css(AppTheme::ink), AppTheme::css(AppTheme::gold),
                 AppTheme::css(AppTheme::withAlpha(AppTheme::gold, 0.7)))
            .arg(AppTheme::buttonRadius)
            .arg(AppTheme::css(AppTheme::blend(AppTheme::ink, AppTheme::gold, 0.08)),
                 AppTheme::css(AppTheme::blend(AppTheme::ink, AppTheme::gold, 0.14)),
                 AppTheme::css(AppTheme::blend(AppTheme::ink, AppTheme::white, 0.12)),
                 AppTheme::css(AppTheme::withAlpha(AppTheme::gold, 0.75)),
                 AppTheme::css(AppTheme::withAlpha(AppTheme::gold, 0.35))));
    connect(loginButton_, &QPushButton::clicked, this, [this] { fireAndForget(submit()); });
    column->addSpacing(2);
    column->addWidget(loginButton_);

    pairButton_ =
        makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("اقتران هاتف جديد برمز المالك"),
                   QStringLiteral("link"), card);
    pairButton_->setObjectName(QStringLiteral("pairButton"));
    // Without an explicit alignment a wide button in a right-to-left layout draws its text
    // away from its icon.
    // Low like the login button, so that the card with its messages fits a 768 px screen.
    pairButton_->setStyleSheet(QStringLiteral("text-align: center; padding: 8px 18px;"));
    connect(pairButton_, &QPushButton::clicked, this, [this] { fireAndForget(pairDevice()); });
    column->addWidget(pairButton_);

    QLabel* footer = centredLabel(
        QStringLiteral("يُحفظ عنوان الخادم واسم المستخدم فقط. كلمة المرور لا تُحفظ على الجهاز."),
        AppTheme::TextRole::BodySmall, card, AppTheme::mutedText);
    footer->setObjectName(QStringLiteral("loginFooter"));
    QFont small = footer->font();
    small.setPixelSize(12);
    footer->setFont(small);
    column->addSpacing(2);
    column->addWidget(footer);
    return card;
}

// Disables all five inputs while the controller is busy. The spinner restarts only when it is not
// already running, so repeated changed signals during one busy period do not reset its angle to 0.
void LoginScreen::followController() {
    const bool busy = controller_.busy();
    for (QWidget* control : std::initializer_list<QWidget*>{
             serverField_, usernameField_, passwordField_, loginButton_, pairButton_}) {
        control->setEnabled(!busy);
    }
    loginButton_->setText(busy ? QStringLiteral("جاري الاتصال...")
                               : QStringLiteral("تسجيل الدخول"));
    if (busy) {
        if (!busyAnimation_.isActive()) {
            busyAngle_ = 0;
            busyAnimation_.start();
        }
    } else {
        busyAnimation_.stop();
    }
    updateBusySpinner();

    const QString error = controller_.errorMessage().value_or(QString());
    // Comparing with the shown text means another changed signal carrying the same error neither
    // re-announces it nor withdraws it.
    const bool newError = error != errorBox_->text();
    errorBox_->setText(error);
    errorBox_->setVisible(!error.isEmpty());
    // Read out wherever the reader's focus is, as the home screen's banner is; what a new
    // login card shows was told on the screen before it.
    if (newError && !error.isEmpty() && isVisible()) {
        AppNotice::announce(errorBox_, error);
    } else if (newError && error.isEmpty()) {
        AppNotice::withdraw(errorBox_);
    }
    // Re-evaluated on every change, so the hint follows the controller's current answer.
    pairingHint_->setVisible(controller_.shouldOfferDevicePairing());
}

// While the animation runs, the icon is an 18 px spinner frame at the current angle; otherwise it
// is the 20 px login icon.
void LoginScreen::updateBusySpinner() {
    // The button is disabled while busy: its icon keeps the gold instead of the greyed copy.
    const QPixmap frame = busyAnimation_.isActive()
                              ? ProgressSpinner::framePixmap(18, busyAngle_, AppTheme::gold)
                              : materialPixmap(QStringLiteral("login"), 20, AppTheme::gold);
    QIcon icon(frame);
    // The same pixmap is also given as the Disabled mode, so Qt does not substitute its greyed
    // version.
    icon.addPixmap(frame, QIcon::Disabled);
    loginButton_->setIcon(icon);
}

// The one place that sets obscurePassword_, the echo mode and the toggle's icon and wording,
// keeping them consistent with each other.
void LoginScreen::setPasswordObscured(bool obscured) {
    obscurePassword_ = obscured;
    passwordField_->lineEdit()->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    AppTheme::setButtonIcon(passwordToggle_, obscured ? QStringLiteral("visibility")
                                                      : QStringLiteral("visibility_off"));
    const QString tip =
        obscured ? QStringLiteral("إظهار كلمة المرور") : QStringLiteral("إخفاء كلمة المرور");
    passwordToggle_->setToolTip(tip);
    passwordToggle_->setAccessibleName(tip);
}

// Ends editing in a field of this screen before a request; focus held by a widget outside the
// screen is left alone.
void LoginScreen::clearFieldFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && isAncestorOf(focused)) {
        focused->clearFocus();
    }
}

// The scroll area, viewport and content are all transparent, so this gradient fills the whole
// screen behind them.
void LoginScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppPaint::darkPanelGradient(rect()));
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateArrangement();
}

// Only observes the event: it always returns the base filter's result and never consumes the
// resize.
bool LoginScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Resize) {
        updateArrangement();
    }
    return QWidget::eventFilter(watched, event);
}

// available = min(maxContentWidth, viewport width − 48), floored at 0. For a 40 px viewport, 40 −
// 48 = −8, which becomes 0, so the body never gets a negative width.
void LoginScreen::updateArrangement() {
    const int available =
        std::max(0, std::min(maxContentWidth, scrollArea_->viewport()->width() - 2 * outerPadding));
    wide_ = available >= wideBreakpoint;
    body_->setFixedWidth(available);
    if (wide_) {
        arrangement_->setDirection(QBoxLayout::LeftToRight);
        arrangement_->setStretchFactor(presentation_, 1);
        arrangement_->setAlignment(card_, Qt::AlignVCenter);
        card_->setFixedWidth(wideCardWidth);
    } else {
        arrangement_->setDirection(QBoxLayout::TopToBottom);
        arrangement_->setStretchFactor(presentation_, 0);
        arrangement_->setAlignment(card_, Qt::AlignHCenter);
        // When stacked, the card is no wider than the body and no wider than narrowCardMaxWidth.
        card_->setFixedWidth(std::min(available, narrowCardMaxWidth));
    }
}

// Clears focus first, then awaits the login; succeeded's result is not used here, because the
// error box already shows a failure through followController.
QCoro::Task<void> LoginScreen::submit() {
    clearFieldFocus();
    // Exactly as typed: the controller trims the user name and the client normalises the
    // address; empty fields are sent as they are.
    // The controller has stored a failure's text; the error box shows it.
    co_await succeeded(
        controller_.login(serverField_->text(), usernameField_->text(), passwordField_->text()));
}

QCoro::Task<void> LoginScreen::pairDevice() {
    clearFieldFocus();
    AppController* controller = &controller_;
    ChangeDescription<QString, PairDeviceResult> change;
    // The server text is captured when the pairing starts, so editing the field while the dialog
    // is open does not change the address that is sent.
    change.send = [controller, server = serverField_->text()](QString code) {
        return withoutReload(controller->pairThisDevice(std::move(code), server));
    };
    change.changeName = [](const QString&) { return QStringLiteral("اقتران هذا الجهاز"); };
    change.recordedText = [](const QString&, const PairDeviceResult& result) {
        return pairingSuccessPrefix + result.registerName + pairingSuccessSuffix;
    };
    // No list to reload: a code is used once, so a retry after a lost answer may be refused.
    auto pairing =
        runChange(this, controller_, DialogSeam::make<PairingDialog>(this), std::move(change));
    // The screen shows the pairing and logs in after it: the wait ends here if it went.
    const ChangeResult<PairDeviceResult> paired = co_await guarded(this, std::move(pairing));
    // No answer (the dialog cancelled or the change failed) leaves the fields and the pairing box
    // untouched.
    if (!paired.answer) {
        co_return;
    }
    const std::optional<PairDeviceResult> result = paired.answer;

    // The field is reloaded with the address the settings now hold; end(false) moves the caret to
    // the end without selecting, so the tail of a long address is visible.
    serverField_->setText(controller_.settings().serverUrl());
    serverField_->lineEdit()->end(false);
    // pairingMessage_ keeps the success text, and the box shows it until the screen is rebuilt.
    pairingMessage_ = pairingSuccessPrefix + result->registerName + pairingSuccessSuffix;
    pairingBox_->setText(*pairingMessage_);
    pairingBox_->show();

    // The password is not trimmed: spaces are a password like any other.
    if (!isBlank(usernameField_->text()) && !passwordField_->text().isEmpty()) {
        // The login's task is created and then awaited, so pairDevice ends only after that login
        // has ended.
        QCoro::Task<void> login = submit();
        co_await std::move(login);
    }
}
