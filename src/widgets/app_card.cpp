#include "widgets/app_card.h"

#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <typeinfo>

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

void AppCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF card = cardRect();
    const AppPaint::Shadow look = shadow();
    const auto paintWhole = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        AppPaint::drawShadow(p, card, radius(), look);
        paintCard(p, card);
    };
    const QByteArray key =
        QByteArray("card/") + typeid(*this).name() + '/' + QByteArray::number(radius()) + '/' +
        QByteArray::number(look.color.rgba()) + '/' + QByteArray::number(look.blur) + '/' +
        QByteArray::number(look.offset.x()) + ',' + QByteArray::number(look.offset.y()) + '/' +
        QByteArray::number(lookKey());
    if (const QPixmap* background =
            AppPaint::keptPicture(key, size(), devicePixelRatioF(), paintWhole)) {
        AppPaint::drawExposed(painter, event->region(), *background);
    } else {
        paintWhole(painter);
    }
}

void AppCard::paintCard(QPainter& painter, const QRectF& card) {
    AppPaint::drawCard(painter, card, radius(), AppTheme::surface, AppTheme::softOutline);
}

AppPaint::Shadow AppCard::shadow() const {
    return AppPaint::cardShadow();
}
