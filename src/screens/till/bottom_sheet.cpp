/*
 * Lays the dialog's card along the bottom edge at heightShare of the window and lets the handle
 * drag it down. The handle's events go through eventFilter: a left press records where the drag
 * started, moves turn that into dragOffset_ and re-place the card, and the release either rejects
 * the dialog or resets the offset to 0.
 */
#include "screens/till/bottom_sheet.h"

#include "theme/app_paint.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int handleHeight = 28;

// The grip at the top of the sheet: a short rounded bar.
class SheetHandle : public QWidget {
public:
    explicit SheetHandle(QWidget* parent) : QWidget(parent) {
        setFixedHeight(handleHeight);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(width() / 2.0 - 20, height() / 2.0 - 2, 40, 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(AppTheme::onSurface, 0.28));
        painter.drawRoundedRect(bar, 2, 2);
    }
};

}  // namespace

BottomSheet::BottomSheet(QWidget* parent) : AppDialog(parent) {
    // The sheet is placed by hand along the bottom edge, not centred by the dialog's layout.
    layout()->removeWidget(card());
    // The card reaches below the window by its corner radius, so only its top corners show.
    card()->layout()->setContentsMargins(contentMargin, 0, contentMargin,
                                         contentMargin + AppTheme::dialogRadius);
    contentLayout()->setSpacing(0);
    handle_ = new SheetHandle(card());
    handle_->setObjectName(QStringLiteral("sheetHandle"));
    handle_->installEventFilter(this);
    contentLayout()->addWidget(handle_);
}

// Rounded share of the current height, e.g. a 1000-high dialog gives a sheet of 860.
int BottomSheet::sheetHeight() const {
    return qRound(height() * heightShare);
}

void BottomSheet::placeSheet() {
    const int shown = sheetHeight();
    // The top sits dragOffset_ below its resting place, and the extra dialogRadius pushes the
    // bottom corners past the window's edge.
    card()->setGeometry(0, height() - shown + dragOffset_, width(), shown + AppTheme::dialogRadius);
    update();
}

void BottomSheet::resizeEvent(QResizeEvent* event) {
    AppDialog::resizeEvent(event);
    placeSheet();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_) {
        return AppDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                dragStartY_ = press->globalPosition().y();
                handle_->setCursor(Qt::ClosedHandCursor);
            }
            // Every press on the handle is consumed, even one that starts no drag.
            return true;
        }
        case QEvent::MouseMove:
            // Moves without a left press first are swallowed and do nothing.
            if (dragStartY_) {
                const qreal pulled =
                    static_cast<QMouseEvent*>(event)->globalPosition().y() - *dragStartY_;
                // Clamped at 0, so pulling upwards never lifts the sheet above its rest.
                dragOffset_ = std::max(0, qRound(pulled));
                placeSheet();
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (dragStartY_) {
                dragStartY_.reset();
                handle_->setCursor(Qt::OpenHandCursor);
                // A quarter of the sheet's height: for an 860 sheet, an offset of 215 closes it
                // (860 >= 860), while 214 snaps back.
                if (dragOffset_ * 4 >= sheetHeight()) {
                    reject();
                } else {
                    dragOffset_ = 0;
                    placeSheet();
                }
            }
            return true;
        default:
            return AppDialog::eventFilter(watched, event);
    }
}
