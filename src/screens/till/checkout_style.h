#pragma once

#include "theme/app_theme.h"

#include <QColor>
#include <QFont>

// What the checkout's two dialogs (the payment and the sale it recorded) share in their look.

// The change due and the sale-done figures: the one green of a completed payment.
inline const QColor checkoutSuccessGreen = QColor::fromRgba(0xFF2E7D32);

// A role's font at another weight and, where given, another pixel size.
inline QFont checkoutFont(AppTheme::TextRole role, int weight, int pixelSize = 0) {
    QFont font = AppTheme::font(role);
    font.setWeight(QFont::Weight(weight));
    if (pixelSize > 0) {
        font.setPixelSize(pixelSize);
    }
    return font;
}
