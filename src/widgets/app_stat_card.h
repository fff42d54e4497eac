#pragma once

#include "widgets/app_card.h"
#include "widgets/elided_label.h"

#include <QColor>
#include <QString>

#include <optional>

class IconTile;
class QLabel;
class QVBoxLayout;

// A card with one figure: the value, its label, an icon and an optional caption, marked in an
// accent colour (the primary green when none is given).
//
// Two arrangements: the figure over its label (ValueFirst, the till's and the import's cards),
// or a grey label over the figure in large bold type of the accent colour and a caption of at
// most two lines (LabelFirst, the back-office metric cards, which MetricCardGrid lays out).
class AppStatCard : public AppCard {
    Q_OBJECT

public:
    enum class Arrangement { ValueFirst, LabelFirst };

    AppStatCard(const QString& label, const QString& value, const QString& iconName,
                const std::optional<QString>& caption = std::nullopt,
                const std::optional<QColor>& accent = std::nullopt, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setCaption(const std::optional<QString>& caption);
    void setAccent(const std::optional<QColor>& accent);
    void setIcon(const QString& iconName);
    void setArrangement(Arrangement arrangement);
    Arrangement arrangement() const { return arrangement_; }
    // A light tint of the accent over the whole card.
    void setTinted(bool tinted);
    bool isTinted() const { return tinted_; }

    QString label() const;
    QString value() const;
    std::optional<QString> caption() const { return caption_; }
    QColor accent() const { return accent_; }

    ElidedLabel* valueLabel() const { return valueLabel_; }
    QLabel* captionLabel() const { return captionLabel_; }

private:
    void updateAccent();
    void updateLook();
    void updateAccessibility();

    QString iconName_;
    std::optional<QString> caption_;
    QColor accent_;
    Arrangement arrangement_ = Arrangement::ValueFirst;
    bool tinted_ = false;
    IconTile* tile_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    ElidedLabel* valueLabel_ = nullptr;
    QLabel* labelLabel_ = nullptr;
    QLabel* captionLabel_ = nullptr;
};
