#include "widgets/app_dialog.h"

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/button_busy_icon.h"
#include "widgets/dialog_run.h"
#include "widgets/progress_spinner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int dialogPadding = 24;
constexpr int cardMinimumWidth = 280;

class DialogCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        AppPaint::drawCard(painter, rect(), AppTheme::dialogRadius, AppTheme::surface);
    }

    // Presses on the card's background must not reach the scrim.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

}  // namespace

// The content between the title and the buttons: as large as the content asks where the card
// has room, scrolling where it has not.
class DialogContentArea : public QScrollArea {
public:
    // A content taller than the room keeps at least this much of it in view.
    static constexpr int leastHeight = 120;
    // Room kept above and under a field brought into view.
    static constexpr int fieldMargin = 8;

    explicit DialogContentArea(QWidget* parent) : QScrollArea(parent) {
        setObjectName(QStringLiteral("appDialogContent"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        // Qt scrolls to a control reached by Tab only: one that takes the focus otherwise (a
        // field that appears with a choice, the first refused field) is brought into view too.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != nullptr && widget() != nullptr && widget()->isAncestorOf(now)) {
                bringIntoView(now);
            }
        });
    }

    // Scrolls to the whole field around `control` (its label above, its error under it) once
    // the content is laid out: a part that has just appeared has no place yet.
    void bringIntoView(QWidget* control) {
        QPointer<QWidget> target(control);
        for (QWidget* up = control; up != nullptr && up != widget(); up = up->parentWidget()) {
            if (qobject_cast<AppTextField*>(up) != nullptr) {
                target = up;
                break;
            }
        }
        QTimer::singleShot(0, this, [this, target] {
            if (target == nullptr || !target->isVisible()) {
                return;
            }
            // The content's own layouts, so that a part just shown has its place.
            if (widget() != nullptr && widget()->layout() != nullptr) {
                widget()->layout()->activate();
            }
            ensureWidgetVisible(target, 0, fieldMargin);
        });
    }

    void setContent(QWidget* content) {
        setWidget(content);
        // The card paints the background.
        content->setAutoFillBackground(false);
    }

    void setPreferredSize(const QSize& size) {
        preferred_ = size;
        updateGeometry();
    }

    // What the card leaves the content at most.
    void setRoom(const QSize& room) {
        if (room != room_) {
            room_ = room;
            updateGeometry();
        }
    }

    QSize sizeHint() const override {
        QSize wanted = contentMinimum().expandedTo(widget()->sizeHint()).expandedTo(preferred_);
        if (wanted.height() > room_.height()) {
            // The scroll bar stands beside the content, not over it.
            wanted.rwidth() += verticalScrollBar()->sizeHint().width();
        }
        return wanted;
    }

    QSize minimumSizeHint() const override {
        const QSize content = contentMinimum();
        return QSize(std::min(content.width(), room_.width()),
                     std::min({content.height(), leastHeight, room_.height()}));
    }

    bool hasHeightForWidth() const override { return widget()->hasHeightForWidth(); }

    // Never less than the content's minimum, which its layout may put above the height it
    // asks for at the width.
    int heightForWidth(int width) const override {
        return std::max(
            {widget()->heightForWidth(width), contentMinimum().height(), preferred_.height()});
    }

protected:
    // The content's new size reaches the viewport only; the card's layout must hear of it.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::viewportEvent(event);
    }

private:
    QSize contentMinimum() const {
        return widget()->minimumSize().expandedTo(widget()->minimumSizeHint());
    }

    QSize preferred_;
    QSize room_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
};

AppDialog::AppDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizeGripEnabled(false);

    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(40, 24, 40, 24);

    card_ = new DialogCard(this);
    card_->setObjectName(QStringLiteral("appDialogCard"));
    card_->setMinimumWidth(cardMinimumWidth);
    outer->addWidget(card_, 0, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(dialogPadding, dialogPadding, dialogPadding, dialogPadding);
    column->setSpacing(16);

    header_ = new QWidget(card_);
    auto* headerLayout = new QVBoxLayout(header_);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(16);
    iconLabel_ = new QLabel(header_);
    iconLabel_->setAlignment(Qt::AlignCenter);
    iconLabel_->hide();
    titleLabel_ = new QLabel(header_);
    titleLabel_->setTextFormat(Qt::PlainText);
    titleLabel_->setWordWrap(true);
    AppTheme::setTextStyle(titleLabel_, AppTheme::TextRole::HeadlineSmall);
    headerLayout->addWidget(iconLabel_);
    headerLayout->addWidget(titleLabel_);
    header_->hide();
    column->addWidget(header_);

    contentArea_ = new DialogContentArea(card_);
    auto* content = new QWidget;
    contentLayout_ = new QVBoxLayout(content);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(12);
    contentArea_->setContent(content);
    column->addWidget(contentArea_, 1);

    buttonRow_ = new QWidget(card_);
    buttonLayout_ = new QHBoxLayout(buttonRow_);
    buttonLayout_->setContentsMargins(0, 8, 0, 0);
    buttonLayout_->setSpacing(8);
    buttonLayout_->addStretch(1);
    buttonRow_->hide();
    column->addWidget(buttonRow_);
}

AppDialog::~AppDialog() = default;

void AppDialog::setTitle(const QString& title) {
    titleLabel_->setText(title);
    titleLabel_->setVisible(!title.isEmpty());
    header_->setVisible(!title.isEmpty() || iconLabel_->isVisibleTo(header_));
    setWindowTitle(title);
    setAccessibleName(title);
}

QString AppDialog::title() const {
    return titleLabel_->text();
}

void AppDialog::setIcon(const QString& iconName) {
    setIcon(iconName, AppTheme::secondary);
}

void AppDialog::setIcon(const QString& iconName, const QColor& color) {
    const bool hasIcon = !iconName.isEmpty();
    if (hasIcon) {
        iconLabel_->setPixmap(materialPixmap(iconName, 24, color));
    }
    iconLabel_->setVisible(hasIcon);
    // With an icon the title is centred under it.
    titleLabel_->setAlignment(hasIcon ? Qt::AlignCenter : (Qt::AlignLeading | Qt::AlignVCenter));
    header_->setVisible(hasIcon || !titleLabel_->text().isEmpty());
}

void AppDialog::setContentSize(const QSize& size) {
    contentArea_->setPreferredSize(size);
}

void AppDialog::bringIntoView(QWidget* control) {
    contentArea_->bringIntoView(control);
}

QPushButton* AppDialog::addButton(const QString& text, AppTheme::ButtonKind kind,
                                  const QString& iconName) {
    auto* button = new QPushButton(text, buttonRow_);
    AppTheme::setButtonKind(button, kind);
    if (!iconName.isEmpty()) {
        AppTheme::setButtonIcon(button, iconName);
    }
    buttonLayout_->addWidget(button);
    buttonRow_->show();
    return button;
}

QRect AppDialog::buttonArea() const {
    QRect area;
    if (buttonRow_->isVisibleTo(this)) {
        for (const QAbstractButton* button :
             buttonRow_->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (button->isVisibleTo(this)) {
                area |= QRect(button->mapTo(this, QPoint(0, 0)), button->size());
            }
        }
    }
    return area;
}

QCoro::Task<int> AppDialog::run() {
    return openAndWait(this);
}

void AppDialog::coverWindow() {
    QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (window != coveredWindow_) {
        if (coveredWindow_ != nullptr) {
            coveredWindow_->removeEventFilter(this);
        }
        coveredWindow_ = window;
        if (window != nullptr) {
            window->installEventFilter(this);
        }
    }
    QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    QRect area = window != nullptr ? window->geometry() : QRect();
    if (screen != nullptr) {
        area = area.isNull() ? screen->availableGeometry() : area & screen->availableGeometry();
    }
    if (!area.isEmpty()) {
        setGeometry(area);
    }
    fitCard();
}

void AppDialog::fitCard() {
    // The layout keeps the card inside the dialog; the content learns how much of it is its
    // own, to take the scroll bar's width beside it when it will scroll. A card placed by hand
    // (a sheet) has no such bound.
    if (layout()->indexOf(card_) < 0) {
        return;
    }
    const QSize room = size().shrunkBy(layout()->contentsMargins());
    auto* column = static_cast<QVBoxLayout*>(card_->layout());
    const QMargins inner = column->contentsMargins();
    const int width = std::min(room.width(), card_->maximumWidth()) - inner.left() - inner.right();
    int rest = inner.top() + inner.bottom();
    for (QWidget* part : {header_, buttonRow_}) {
        if (!part->isHidden()) {
            rest += column->spacing() + (part->hasHeightForWidth() ? part->heightForWidth(width)
                                                                   : part->sizeHint().height());
        }
    }
    contentArea_->setRoom(QSize(width, room.height() - rest).expandedTo(QSize(0, 0)));
}

bool AppDialog::outsideCard(const QPoint& position) const {
    return !card_->geometry().contains(position);
}

void AppDialog::setVisible(bool visible) {
    if (visible) {
        // Placed before showing, so that QDialog does not centre it over the parent first.
        coverWindow();
    }
    QDialog::setVisible(visible);
}

void AppDialog::showEvent(QShowEvent* event) {
    // Enter in a field must never press a button by itself.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    QDialog::showEvent(event);
    if (initialFocus_ != nullptr) {
        initialFocus_->setFocus(Qt::OtherFocusReason);
        if (selectsInitialText_) {
            auto* field = qobject_cast<AppTextField*>(initialFocus_.data());
            if (QLineEdit* editor = field != nullptr ? field->lineEdit()
                                                      : qobject_cast<QLineEdit*>(initialFocus_)) {
                editor->selectAll();
            }
        }
    }
}

void AppDialog::setInitialFocus(QWidget* control, bool selectText) {
    initialFocus_ = control;
    selectsInitialText_ = selectText;
}

bool AppDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == coveredWindow_ && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        coverWindow();
    }
    return QDialog::eventFilter(watched, event);
}

void AppDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The scrim of a modal route.
    painter.fillRect(rect(), AppTheme::withAlpha(AppTheme::black, 0.54));
    AppPaint::drawShadow(painter, card_->geometry(), AppTheme::dialogRadius,
                         AppPaint::dialogShadow());
}

void AppDialog::mousePressEvent(QMouseEvent* event) {
    pressedOutside_ = outsideCard(event->position().toPoint());
    event->accept();
}

void AppDialog::mouseReleaseEvent(QMouseEvent* event) {
    const bool outside = pressedOutside_ && outsideCard(event->position().toPoint());
    pressedOutside_ = false;
    event->accept();
    if (outside && dismissOnOutsideClick_) {
        reject();
    }
}

void AppDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !closeOnEscape_) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QCoro::Task<void> showOnce(AppDialog* dialog) {
    const QPointer<AppDialog> guard(dialog);
    QCoro::Task<int> running = dialog->run();
    (void)co_await std::move(running);
    if (guard != nullptr) {
        guard->deleteLater();
    }
}

// ---------------------------------------------------------------------------------------------

struct FormDialogBase::OfferWait : RunState {};

void FormDialogBase::setSending(bool sending) {
    if (sending == sending_) {
        return;
    }
    sending_ = sending;
    if (sending) {
        dismissedOutsideBefore_ = dismissOnOutsideClick();
        closedOnEscapeBefore_ = closeOnEscape();
        setDismissOnOutsideClick(false);
        setCloseOnEscape(false);
    } else {
        setDismissOnOutsideClick(dismissedOutsideBefore_);
        setCloseOnEscape(closedOnEscapeBefore_);
    }
    // The card's children keep their own enabled state under it.
    card()->setEnabled(!sending);
    if (sendingNote_ != nullptr) {
        sendingIcon_->setBusy(sending);
        sendingNote_->setVisible(sending);
    }
}

void FormDialogBase::setSendingNote(QAbstractButton* button, const QString& iconName,
                                    const QString& text) {
    if (sendingNote_ == nullptr) {
        sendingNote_ = new QWidget(card());
        sendingNote_->setObjectName(QStringLiteral("dialogSendingNote"));
        auto* row = new QHBoxLayout(sendingNote_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new ProgressSpinner(18, sendingNote_), 0, Qt::AlignVCenter);
        sendingNoteText_ = new QLabel(sendingNote_);
        sendingNoteText_->setTextFormat(Qt::PlainText);
        sendingNoteText_->setWordWrap(true);
        // A colour of its own, so that the greyed card does not grey the one live thing on it.
        AppTheme::setTextStyle(sendingNoteText_, AppTheme::TextRole::BodyMedium, AppTheme::primary);
        row->addWidget(sendingNoteText_, 1);
        placeAboveButtons(sendingNote_);
        sendingIcon_ = new ButtonBusyIcon(
            button, iconName, AppTheme::buttonIconColor(AppTheme::buttonKind(button), false));
    }
    sendingNoteText_->setText(text);
    sendingNote_->setVisible(sending_);
    sendingIcon_->setBusy(sending_);
}

QString FormDialogBase::shownSendingNote() const {
    return sendingNote_ != nullptr && sendingNote_->isVisibleTo(card()) ? sendingNoteText_->text()
                                                                        : QString();
}

void FormDialogBase::placeAboveButtons(QWidget* widget) {
    QWidget* buttons = buttonLayout()->parentWidget();
    if (auto* column = qobject_cast<QBoxLayout*>(buttons->parentWidget()->layout())) {
        column->insertWidget(column->indexOf(buttons), widget);
    } else {
        contentLayout()->addWidget(widget);
    }
}

void FormDialogBase::setSubmitMessage(const QString& text) {
    if (submitMessage_ == nullptr) {
        if (text.isEmpty()) {
            return;
        }
        submitMessage_ = new QLabel(card());
        submitMessage_->setObjectName(QStringLiteral("dialogSubmitMessage"));
        submitMessage_->setTextFormat(Qt::PlainText);
        submitMessage_->setWordWrap(true);
        AppTheme::setTextStyle(submitMessage_, AppTheme::TextRole::BodyMedium, AppTheme::error);
        placeAboveButtons(submitMessage_);
    }
    const bool changed = submitMessage_->text() != text;
    submitMessage_->setText(text);
    submitMessage_->setVisible(!text.isEmpty());
    // The server's words come while the reader's focus is on a field or a button: read out as
    // a notice is, and no longer once they are gone.
    if (changed && !text.isEmpty()) {
        AppNotice::announce(submitMessage_, text);
    } else if (changed) {
        AppNotice::withdraw(submitMessage_);
    }
}

void FormDialogBase::fieldRefused() {
    if (revealPending_) {
        return;
    }
    // After the submit has marked every field it refuses.
    revealPending_ = true;
    QTimer::singleShot(0, this, [this] {
        revealPending_ = false;
        revealFirstRefusedField();
    });
}

void FormDialogBase::revealFirstRefusedField() {
    QList<std::pair<QPoint, AppTextField*>> refused;
    for (AppTextField* field : card()->findChildren<AppTextField*>()) {
        if (field->hasError() && field->isVisible()) {
            refused.append({field->mapTo(card(), QPoint(0, 0)), field});
        }
    }
    if (refused.isEmpty()) {
        return;
    }
    // The first as read: the highest, then the one nearer the line's start.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const auto first = std::min_element(refused.cbegin(), refused.cend(), [&](auto a, auto b) {
        if (a.first.y() != b.first.y()) {
            return a.first.y() < b.first.y();
        }
        return rightToLeft ? a.first.x() > b.first.x() : a.first.x() < b.first.x();
    });
    AppTextField* field = first->second;
    bringIntoView(field);
    field->editor()->setFocus(Qt::OtherFocusReason);
}

QString FormDialogBase::submitMessage() const {
    return submitMessage_ != nullptr ? submitMessage_->text() : QString();
}

QCoro::Task<bool> FormDialogBase::waitForOffer() {
    underOperation_ = true;
    auto state = std::make_shared<OfferWait>();
    offerWait_ = state;
    const QMetaObject::Connection finished = connect(this, &QDialog::finished, this, [this, state] {
        offerWait_.reset();
        finishRun(state, QDialog::Rejected);
    });
    const QMetaObject::Connection destroyed =
        connect(this, &QObject::destroyed, QCoreApplication::instance(),
                [state] { finishRun(state, QDialog::Rejected); });
    if (!isVisible()) {
        open();
    }
    co_await FinishedAwaiter(state);
    // `this` may be gone by now: touch only what the frame owns.
    QObject::disconnect(finished);
    QObject::disconnect(destroyed);
    co_return state->result == QDialog::Accepted;
}

void FormDialogBase::recordOffered() {
    setSubmitMessage(QString());
    if (std::shared_ptr<OfferWait> waiting = std::exchange(offerWait_, nullptr)) {
        finishRun(waiting, QDialog::Accepted);
    } else if (!underOperation_) {
        accept();
    }
    // Else a record is on its way already: a second press before it left changes nothing.
}
