#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

class AppCard;
class AppController;
class AppTextField;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

// The screen shown while nobody is logged in: the server address, user name and password,
// and the pairing of a new device with a till by a one-time code from the owner's device.
// It keeps no business state: it calls the controller and shows what the controller reports.
// The password lives only in its field.
class LoginScreen : public QWidget {
    Q_OBJECT

public:
    // From this content width the presentation and the card stand side by side.
    static constexpr int wideBreakpoint = 880;
    static constexpr int maxContentWidth = 1100;
    static constexpr int wideCardWidth = 430;
    static constexpr int narrowCardMaxWidth = 520;

    explicit LoginScreen(AppController& controller, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // Logs in with the fields exactly as they stand; a failure is left to the error box.
    QCoro::Task<void> submit();
    // Asks for a pairing code, pairs this device, shows the result and logs in when it can.
    QCoro::Task<void> pairDevice();

    std::optional<QString> pairingMessage() const { return pairingMessage_; }
    bool isWideLayout() const { return wide_; }
    bool isPasswordObscured() const { return obscurePassword_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPresentation();
    AppCard* buildCard();
    void followController();
    void updateArrangement();
    void setPasswordObscured(bool obscured);
    void updateBusySpinner();
    void clearFieldFocus();

    AppController& controller_;
    bool obscurePassword_ = true;
    std::optional<QString> pairingMessage_;
    bool wide_ = true;

    QScrollArea* scrollArea_ = nullptr;
    QWidget* body_ = nullptr;
    QBoxLayout* arrangement_ = nullptr;
    QWidget* presentation_ = nullptr;
    AppCard* card_ = nullptr;
    AppTextField* serverField_ = nullptr;
    AppTextField* usernameField_ = nullptr;
    AppTextField* passwordField_ = nullptr;
    QToolButton* passwordToggle_ = nullptr;
    QLabel* errorBox_ = nullptr;
    QLabel* pairingBox_ = nullptr;
    QLabel* pairingHint_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QPushButton* pairButton_ = nullptr;
    QTimer busyAnimation_;
    qreal busyAngle_ = 0;
};
