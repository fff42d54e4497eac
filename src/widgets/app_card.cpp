/*
 * Builds a rounded card whose layout margins reserve room for its painted shadow first, then add
 * the caller's padding inside it.
 */
#include "widgets/app_card.h"

#include <QLayout>

AppCard::AppCard(QWidget* parent) : RoundedPanel(cardLook(), parent), padding_(20, 20, 20, 20) {
    setInset(QMarginsF(AppPaint::cardShadowMargins()));
}

AppPaint::Look AppCard::cardLook() {
    return {.fill = AppTheme::surface,
            .border = AppTheme::softOutline,
            .radius = AppTheme::cardRadius,
            .shadow = AppPaint::cardShadow()};
}

void AppCard::setPadding(const QMargins& padding) {
    padding_ = padding;
    if (layout() != nullptr) {
        // The shadow margins come first so content stays inside the visible card; with no layout
        // yet, only the stored padding changes.
        layout()->setContentsMargins(AppPaint::cardShadowMargins() + padding);
    }
}
