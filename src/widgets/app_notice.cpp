/*
 * Shows a transient notice card near the bottom of a top-level window, and copies its words into a
 * hidden status-line widget for screen readers. show dismisses any visible notice on that window,
 * then creates, places, shows and announces the new one. A notice re-places itself whenever the
 * window is resized, and dismisses itself when its timer fires or when it is clicked. Both the
 * notice and the status line are direct children of the window, found by object name. The status
 * line remembers which widget supplied its words, and withdraw, pageLeft and forget each clear it
 * under different conditions.
 */
#include "widgets/app_notice.h"

#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/app_dialog.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// These object names are how current and statusLineOf pick these widgets out of the window's
// direct children.
constexpr char noticeName[] = "appNotice";
constexpr char announcementName[] = "appNoticeAnnouncement";
constexpr int sideMargin = 15;
constexpr int bottomMargin = 24;
constexpr int narrowestCard = 344;
constexpr int widestCard = 600;
constexpr int buttonGap = 8;

// The widget reaches past the card by these margins, so the shadow drawn outside the card is not
// clipped. The extra room below suits a downward shadow.
QMargins shadowRoom() {
    return QMargins(8, 6, 8, 12);
}

}  // namespace

AppNotice* AppNotice::show(QWidget* window, const QString& text, int durationMs) {
    if (window == nullptr) {
        return nullptr;
    }
    // Every notice sits on the top-level window, so one shown from any nested widget replaces that
    // window's current notice.
    QWidget* host = window->window();
    if (AppNotice* previous = current(host)) {
        previous->dismiss();
    }
    auto* notice = new AppNotice(host, text, durationMs);
    notice->place();
    // Qualified because the static show(QWidget*, ...) hides QWidget::show here.
    notice->QWidget::show();
    notice->raise();
    announce(notice, text);
    return notice;
}

void AppNotice::announce(QWidget* source, const QString& text) {
    // Screen readers announce an alert as it shows, wherever their focus is.
    QAccessibleEvent shown(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&shown);
    // of creates the window's status line the first time it is needed.
    NoticeAnnouncement::of(source)->announce(text, source);
}

namespace {

// The window's status line, if it has one yet.
NoticeAnnouncement* statusLineOf(QWidget* window) {
    return window->window()->findChild<NoticeAnnouncement*>(QString::fromLatin1(announcementName),
                                                            Qt::FindDirectChildrenOnly);
}

}  // namespace

void AppNotice::withdraw(QWidget* source) {
    if (source == nullptr) {
        return;
    }
    if (NoticeAnnouncement* line = statusLineOf(source)) {
        // The line clears only if source supplied its current words, so a later announcement from
        // another widget stays.
        line->withdraw(source);
    }
}

void AppNotice::pageLeft(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    if (AppNotice* shown = current(window)) {
        shown->dismiss();
    }
    if (NoticeAnnouncement* line = statusLineOf(window)) {
        // Unlike forget, this keeps words that came from a visible widget that is not a notice.
        line->forgetNotices();
    }
}

void AppNotice::forget(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    if (AppNotice* shown = current(window)) {
        shown->dismiss();
    }
    if (NoticeAnnouncement* line = statusLineOf(window)) {
        line->clear();
    }
}

AppNotice* AppNotice::current(QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    QWidget* host = window->window();
    for (AppNotice* notice : host->findChildren<AppNotice*>(QString::fromLatin1(noticeName),
                                                            Qt::FindDirectChildrenOnly)) {
        // dismiss hides before deleteLater, so a dismissed notice still waiting for deletion is
        // skipped.
        if (notice->isVisible()) {
            return notice;
        }
    }
    return nullptr;
}

AppNotice::AppNotice(QWidget* host, const QString& text, int durationMs) : QWidget(host) {
    setObjectName(QString::fromLatin1(noticeName));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* row = new QHBoxLayout(this);
    const QMargins room = shadowRoom();
    // Inner padding is added on top of the shadow room, so the text sits inside the drawn card.
    row->setContentsMargins(room.left() + 16, room.top() + 14, room.right() + 16,
                            room.bottom() + 14);
    label_ = new QLabel(text, this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    AppTheme::setTextStyle(label_, AppTheme::TextRole::BodyMedium, AppTheme::white);
    row->addWidget(label_);
    setAccessibleName(text);
    // Lets eventFilter re-place the notice when the window resizes; dismiss removes the filter
    // again.
    host->installEventFilter(this);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AppNotice::dismiss);
    // A negative duration is clamped to 0, so the timeout comes on the next pass of the event
    // loop.
    timer_.start(std::max(0, durationMs));
}

QString AppNotice::text() const {
    return label_->text();
}

void AppNotice::place() {
    QWidget* host = parentWidget();
    const QMargins room = shadowRoom();
    const int available = host->width() - 2 * sideMargin;
    const int natural = label_->fontMetrics().horizontalAdvance(label_->text()) + 34;
    // The card width is the one-line width clamped to 344..600, shrunk to fit the window. At host
    // width 800 (770 available), a 234 px natural width gives 344. At host width 300, both bounds
    // are 270. At host width 20, the bounds are -10 and 0, giving 0.
    const int cardWidth = std::clamp(natural, std::min(narrowestCard, available),
                                     std::max(0, std::min(widestCard, available)));
    const int width = cardWidth + room.left() + room.right();
    // The height is taken at the chosen width, so wrapped lines are counted.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const int x = (host->width() - width) / 2;
    // The card's bottom lands bottomMargin above the window's bottom, while the shadow room hangs
    // below. For example, host 600 and height 80 give y = 508, and the card ends at 576.
    int y = host->height() - bottomMargin - height + room.bottom();
    // Over a dialog's buttons it would hide the one to press: it stands above them instead.
    if (const auto* dialog = qobject_cast<const AppDialog*>(host)) {
        const QRect buttons = dialog->buttonArea();
        const QRect card = QRect(x, y, width, height).marginsRemoved(room);
        if (!buttons.isEmpty() &&
            card.intersects(buttons.marginsAdded(QMargins(buttonGap, buttonGap, buttonGap,
                                                          buttonGap)))) {
            // Lifts the card until its bottom is buttonGap above the buttons, never above the
            // window's top.
            y = std::max(0, buttons.top() - buttonGap - height + room.bottom());
        }
    }
    setGeometry(x, y, width, height);
}

void AppNotice::dismiss() {
    // Stopping the timer keeps a manual dismissal from being followed by a second one at timeout.
    timer_.stop();
    if (parentWidget() != nullptr) {
        parentWidget()->removeEventFilter(this);
    }
    hide();
    deleteLater();
}

bool AppNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    // The event is only watched, never consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void AppNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF card = QRectF(rect()).marginsRemoved(shadowRoom());
    AppPaint::drawShadow(painter, card, AppTheme::noticeRadius, AppPaint::noticeShadow());
    AppPaint::drawCard(painter, card, AppTheme::noticeRadius, AppTheme::panel);
}

void AppNotice::mousePressEvent(QMouseEvent* event) {
    // Accepted, so the press does not pass on to widgets beneath the notice.
    event->accept();
    dismiss();
}

NoticeAnnouncement* NoticeAnnouncement::of(QWidget* window) {
    if (NoticeAnnouncement* line = statusLineOf(window)) {
        return line;
    }
    // Created on the top-level window, where statusLineOf looks for it next time.
    return new NoticeAnnouncement(window->window());
}

NoticeAnnouncement::NoticeAnnouncement(QWidget* host) : QWidget(host) {
    setObjectName(QString::fromLatin1(announcementName));
    // It takes neither clicks nor focus, so it never gets in the way of input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Shown, so that it stays in the accessibility tree; it paints nothing.
    setGeometry(0, 0, 1, 1);
    show();
}

void NoticeAnnouncement::clear() {
    source_ = nullptr;
    setAccessibleName(QString());
}

void NoticeAnnouncement::withdraw(const QWidget* source) {
    if (source_ == source) {
        clear();
    }
}

void NoticeAnnouncement::forgetNotices() {
    // A notice that went is gone from the screen however long its words stayed here.
    if (source_ == nullptr || qobject_cast<AppNotice*>(source_) != nullptr ||
        !source_->isVisible()) {
        clear();
    }
}

void NoticeAnnouncement::announce(const QString& text, QWidget* source) {
    source_ = source;
    if (accessibleName() != text) {
        // When the text is unchanged, setting the name would raise no event, so the code below
        // raises NameChanged itself.
        setAccessibleName(text);  // which tells the readers
        return;
    }
    // The same words again are news again.
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}
