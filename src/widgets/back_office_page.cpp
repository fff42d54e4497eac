#include "widgets/back_office_page.h"

#include <QFocusEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/app_ui.h"
#include "widgets/progress_spinner.h"

#include <QProgressBar>

namespace {

// A page's scroll area that stays where the user was when the focused control turns disabled
// (a pressed button while its action runs): Qt would hand the focus to the next control and
// scroll the page to it, wherever that is. The focus waits on the area instead, and goes back to
// the control once it is enabled again, unless the user has moved it meanwhile.
class PageScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override {
        // The window's own focus: it moves even while another window is active.
        QWidget* leaving = window()->focusWidget();
        if (leaving != nullptr && !leaving->isEnabled() && widget() != nullptr &&
            widget()->isAncestorOf(leaving)) {
            park(leaving);
            return true;
        }
        return QScrollArea::focusNextPrevChild(next);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parked_ && event->type() == QEvent::EnabledChange && parked_->isEnabled()) {
            QWidget* control = unpark();
            if (window()->focusWidget() == this && control->isVisible()) {
                control->setFocus(Qt::OtherFocusReason);
            }
        }
        return QScrollArea::eventFilter(watched, event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        // The user went elsewhere in the window: the focus is theirs.
        if (event->reason() != Qt::ActiveWindowFocusReason &&
            event->reason() != Qt::PopupFocusReason) {
            unpark();
        }
        QScrollArea::focusOutEvent(event);
    }

private:
    void park(QWidget* control) {
        unpark();
        parked_ = control;
        control->installEventFilter(this);
        setFocus(Qt::OtherFocusReason);
    }

    QWidget* unpark() {
        QWidget* control = parked_;
        if (control != nullptr) {
            control->removeEventFilter(this);
        }
        parked_ = nullptr;
        return control;
    }

    QPointer<QWidget> parked_;
};

}  // namespace

QScrollArea* makePageScrollArea(QWidget* parent, Qt::ScrollBarPolicy vertical,
                                const QString& style) {
    auto* scroll = new PageScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(vertical);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (style.isEmpty()) {
        scroll->viewport()->setAutoFillBackground(false);
    } else {
        scroll->setStyleSheet(style);
    }
    return scroll;
}

BackOfficePage::BackOfficePage(AppController& controller, const QString& objectName,
                               const Frame& frame, QWidget* parent)
    : ControllerPage(controller, objectName, parent) {
    if (frame.scrolling == Scrolling::None) {
        columnWidget_ = this;
    } else {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // A top bar meets the scroll area without a gap.
        outer->setSpacing(0);
        scroll_ =
            makePageScrollArea(this,
                               frame.scrolling == Scrolling::WholeWithBar ? Qt::ScrollBarAlwaysOn
                                                                          : Qt::ScrollBarAsNeeded,
                               frame.scrollStyle);
        outer->addWidget(scroll_);
        columnWidget_ = new QWidget(scroll_);
        scroll_->setWidget(columnWidget_);
    }
    column_ = new QVBoxLayout(columnWidget_);
    column_->setContentsMargins(frame.margins);
    column_->setSpacing(frame.spacing);
}

void BackOfficePage::setTopBar(QWidget* bar) {
    Q_ASSERT(scroll_ != nullptr);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, bar);
}

void BackOfficePage::addAwaitedContent(QWidget* content, const Busy& look, int stretch) {
    QWidget* area = look.onCard ? new AppCard(columnWidget_) : new QWidget(columnWidget_);
    area->setObjectName(QStringLiteral("pageBusy"));
    auto* box = new QVBoxLayout(area);
    if (look.padding) {
        if (look.onCard) {
            static_cast<AppCard*>(area)->setPadding(*look.padding);
        } else {
            box->setContentsMargins(*look.padding);
        }
    }
    QWidget* mark = nullptr;
    if (look.spinner > 0) {
        mark = new ProgressSpinner(look.spinner, area);
    } else {
        auto* bar = new QProgressBar(area);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(160, 6);
        mark = bar;
    }
    if (look.grows) {
        box->addStretch(1);
    }
    box->addWidget(mark, 0, Qt::AlignCenter);
    if (look.grows) {
        box->addStretch(1);
    }
    area->setMinimumHeight(look.minimumHeight);
    // Either the busy area or the content; a hidden one takes no room.
    column_->addWidget(area, stretch);
    column_->addWidget(content, stretch);
    busy_ = area;
    awaited_ = content;
}

bool BackOfficePage::showsBusy() const {
    return busy_ != nullptr && !busy_->isHidden();
}

void BackOfficePage::showAwaitedOrBusy() {
    if (busy_ == nullptr) {
        return;
    }
    const bool answered = hasFirstAnswer();
    busy_->setVisible(!answered);
    awaited_->setVisible(answered);
}

void BackOfficePage::controllerChanged() {
    showAwaitedOrBusy();
    updateFromController();
}

AppPageHeader* BackOfficePage::setHeader(const QString& title, const QString& subtitle,
                                         const QString& iconName, const QList<QWidget*>& actions) {
    header_ = new AppPageHeader(title, subtitle, iconName, actions, columnWidget_);
    column_->insertWidget(0, header_);
    return header_;
}
