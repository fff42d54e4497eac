#include "widgets/back_office_page.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/app_ui.h"
#include "widgets/progress_spinner.h"

#include <QProgressBar>

const QString transparentScrollStyle =
    QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");

QScrollArea* makePageScrollArea(QWidget* parent, Qt::ScrollBarPolicy vertical,
                                const QString& style) {
    auto* scroll = new QScrollArea(parent);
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
    if (built_) {
        showAwaitedOrBusy();
        updateFromController();
    }
}

AppPageHeader* BackOfficePage::setHeader(const QString& title, const QString& subtitle,
                                         const QString& iconName, const QList<QWidget*>& actions) {
    header_ = new AppPageHeader(title, subtitle, iconName, actions, columnWidget_);
    column_->insertWidget(0, header_);
    return header_;
}

void BackOfficePage::ensureBuilt() {
    if (built_) {
        return;
    }
    built_ = true;
    buildContent();
    if (isVisible()) {
        // Widgets added to a shown page would wait a turn of the event loop to show: the
        // content comes with the page's first frame instead.
        for (QWidget* child : columnWidget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                child->show();
            }
        }
    }
    showAwaitedOrBusy();
    updateFromController();
    if (isVisible()) {
        // Laid out now, not a turn later: nothing of the page is ever there at no size.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    }
}

void BackOfficePage::showEvent(QShowEvent* event) {
    ensureBuilt();
    QWidget::showEvent(event);
}
