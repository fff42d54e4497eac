/*
 * Builds a card for one figure: an icon tile beside a column holding the elided value, its label
 * and an optional caption. setArrangement reorders that column and changes fonts. updateAccent
 * then applies the accent colour to the tile and texts, and updateLook applies it to the card's
 * edge and optional tint. The accessible name is the label; the description is the value plus any
 * non-empty caption, rebuilt by each text setter. The constructor stores the caption and accent
 * first and then runs setCaption and updateAccent, so a new card is already coloured and readable.
 */
#include "widgets/app_stat_card.h"

#include "widgets/app_factories.h"
#include "widgets/icon_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

IconTile::Look statTileLook(const QColor& accent) {
    // The tile is filled with the accent at 10% alpha, with an invalid QColor as the border
    // colour, the icon drawn in the accent, and no sparkle.
    return {48, 14, AppTheme::withAlpha(accent, 0.10), QColor(), 24, accent, false};
}

}  // namespace

AppStatCard::AppStatCard(const QString& label, const QString& value, const QString& iconName,
                         const std::optional<QString>& caption, const std::optional<QColor>& accent,
                         QWidget* parent)
    : AppCard(parent), iconName_(iconName) {
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    // The tile starts in primary; updateAccent at the end of the constructor gives it the real
    // accent.
    tile_ = new IconTile(statTileLook(AppTheme::primary), this);
    tile_->setIcon(iconName);
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts_ = texts;
    valueLabel_ = new ElidedLabel(value, this);
    valueLabel_->setFont(AppTheme::font(AppTheme::TextRole::TitleLarge));
    {
        QFont f = valueLabel_->font();
        // The value is drawn in black weight, in the title colour that ValueFirst uses.
        f.setWeight(QFont::Black);
        valueLabel_->setFont(f);
        AppTheme::setTextColor(valueLabel_, AppTheme::textColor(AppTheme::TextRole::TitleLarge));
    }
    labelLabel_ = makeLabel(label, AppTheme::TextRole::BodySmall, this);
    labelLabel_->setWordWrap(true);
    // The caption starts empty; the constructor's call to setCaption fills it.
    captionLabel_ = makeLabel(QString(), AppTheme::TextRole::LabelSmall, this);
    captionLabel_->setWordWrap(true);
    {
        QFont f = captionLabel_->font();
        f.setWeight(QFont::ExtraBold);
        captionLabel_->setFont(f);
    }
    texts->addWidget(valueLabel_);
    texts->addWidget(labelLabel_);
    texts->addWidget(captionLabel_);
    row->addLayout(texts, 1);
    setPadding(QMargins(16, 16, 16, 16));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    caption_ = caption;
    accent_ = accent.value_or(AppTheme::primary);
    setCaption(caption);
    updateAccent();
}

void AppStatCard::setLabel(const QString& label) {
    if (label == labelLabel_->text()) {
        return;
    }
    labelLabel_->setText(label);
    updateAccessibility();
}

void AppStatCard::setValue(const QString& value) {
    if (value == valueLabel_->text()) {
        return;
    }
    valueLabel_->setText(value);
    updateAccessibility();
}

void AppStatCard::setCaption(const std::optional<QString>& caption) {
    // The early return needs the stored value, the label's text and its visibility all to match,
    // not only the stored value.
    if (caption == caption_ && captionLabel_->text() == caption.value_or(QString()) &&
        captionLabel_->isHidden() == !caption.has_value()) {
        return;
    }
    caption_ = caption;
    captionLabel_->setText(caption.value_or(QString()));
    captionLabel_->setVisible(caption.has_value());
    updateAccessibility();
}

void AppStatCard::setAccent(const std::optional<QColor>& accent) {
    // The fallback comes before the comparison, so setAccent(nullopt) on a primary card does
    // nothing.
    const QColor color = accent.value_or(AppTheme::primary);
    if (color == accent_) {
        return;
    }
    accent_ = color;
    updateAccent();
}

void AppStatCard::setIcon(const QString& iconName) {
    iconName_ = iconName;
    tile_->setIcon(iconName);
}

void AppStatCard::setArrangement(Arrangement arrangement) {
    arrangement_ = arrangement;
    const bool labelFirst = arrangement == Arrangement::LabelFirst;
    // removeWidget keeps each label's parent, so the labels can be added again in the new order.
    // The caption is always last.
    texts_->removeWidget(valueLabel_);
    texts_->removeWidget(labelLabel_);
    texts_->removeWidget(captionLabel_);
    if (labelFirst) {
        texts_->addWidget(labelLabel_);
        texts_->addWidget(valueLabel_);
    } else {
        texts_->addWidget(valueLabel_);
        texts_->addWidget(labelLabel_);
    }
    texts_->addWidget(captionLabel_);
    QFont value = AppTheme::font(labelFirst ? AppTheme::TextRole::HeadlineSmall
                                            : AppTheme::TextRole::TitleLarge);
    value.setWeight(QFont::Black);
    valueLabel_->setFont(value);
    AppTheme::setTextStyle(
        labelLabel_, labelFirst ? AppTheme::TextRole::LabelLarge : AppTheme::TextRole::BodySmall,
        labelFirst ? AppTheme::mutedText : QColor());
    QFont caption = AppTheme::font(AppTheme::TextRole::LabelSmall);
    caption.setWeight(labelFirst ? QFont::DemiBold : QFont::ExtraBold);
    captionLabel_->setFont(caption);
    // At most two lines of caption.
    captionLabel_->setMaximumHeight(labelFirst ? 2 * QFontMetrics(caption).lineSpacing() + 2
                                               : QWIDGETSIZE_MAX);
    // The colours depend on the arrangement, so they are applied again after the fonts and styles
    // change.
    updateAccent();
}

void AppStatCard::setTinted(bool tinted) {
    tinted_ = tinted;
    updateLook();
}

QString AppStatCard::label() const {
    return labelLabel_->text();
}

QString AppStatCard::value() const {
    return valueLabel_->text();
}

void AppStatCard::updateAccent() {
    tile_->setLook(statTileLook(accent_));
    if (arrangement_ == Arrangement::LabelFirst) {
        AppTheme::setTextColor(valueLabel_, accent_);
        AppTheme::setTextColor(captionLabel_, AppTheme::mutedText);
    } else {
        AppTheme::setTextColor(valueLabel_, AppTheme::textColor(AppTheme::TextRole::TitleLarge));
        AppTheme::setTextColor(captionLabel_, accent_);
    }
    updateLook();
}

void AppStatCard::updateLook() {
    AppPaint::Look look = cardLook();
    // Each call starts from cardLook(), so turning the tint off removes the overlay. The edge
    // always takes the accent.
    if (tinted_) {
        look.overlay = AppTheme::withAlpha(accent_, 0.06);
    }
    look.edge = accent_;
    setLook(look);
}

void AppStatCard::updateAccessibility() {
    setAccessibleName(labelLabel_->text());
    QString description = valueLabel_->text();
    // Example: value "120" with caption "today" gives "120 — today". An empty or absent caption
    // leaves just the value.
    if (caption_.has_value() && !caption_->isEmpty()) {
        description += QStringLiteral(" — ") + *caption_;
    }
    setAccessibleDescription(description);
}
