#include "widgets/app_card.h"

#include <QLayout>
#include <QPainter>

AppCard::AppCard(QWidget* parent) : QWidget(parent), padding_(20, 20, 20, 20) {}

QRectF AppCard::cardRect() const {
    return QRectF(rect()).marginsRemoved(AppPaint::cardShadowMargins());
}

void AppCard::setPadding(const QMargins& padding) {
    padding_ = padding;
    if (layout() != nullptr) {
        layout()->setContentsMargins(AppPaint::cardShadowMargins() + padding);
    }
}

void AppCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    AppPaint::drawShadow(painter, card, radius(), shadow());
    paintCard(painter, card);
}

void AppCard::paintCard(QPainter& painter, const QRectF& card) {
    AppPaint::drawCard(painter, card, radius(), AppTheme::surface, AppTheme::softOutline);
}

AppPaint::Shadow AppCard::shadow() const {
    return AppPaint::cardShadow();
}
