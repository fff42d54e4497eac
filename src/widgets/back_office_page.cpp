#include "widgets/back_office_page.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "widgets/app_ui.h"
#include "widgets/fire_and_forget.h"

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
    : QWidget(parent), controller_(controller) {
    setObjectName(objectName);
    if (frame.scrolling == Scrolling::None) {
        columnWidget_ = this;
    } else {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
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

    connect(&controller_, &AppController::changed, this, [this] {
        if (built_) {
            updateFromController();
        }
    });
    // After the first frame: every page of the role loads right after login, shown or not.
    QMetaObject::invokeMethod(
        this, [this] { fireAndForget(firstLoad()); }, Qt::QueuedConnection);
}

QCoro::Task<void> BackOfficePage::firstLoad() {
    co_return;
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
