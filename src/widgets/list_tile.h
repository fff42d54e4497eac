#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class ElidedLabel;
class QHBoxLayout;
class VirtualTileList;

// One row of a list: a round avatar with an icon at the start, a title (after an optional bold
// lead laid out left to right, such as a document number) over a second line, the row's own
// widgets at its end, and a thin divider under it. Made once and shown again for other rows
// (VirtualTileList), so every setter only changes what differs.
//
//   auto* tile = new ListTile(parent);
//   tile->setAvatar(QStringLiteral("inventory"), AppTheme::primary, AppTheme::primaryContainer);
//   tile->setLead(purchase.purchaseNumber);
//   tile->setTitle(purchase.supplierName, /*bold=*/false);
//   tile->trailing()->addWidget(totalLabel);
class ListTile : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowHeight = 68;
    static constexpr int avatarSide = 40;

    explicit ListTile(QWidget* parent = nullptr);

    void setAvatar(const QString& iconName, const QColor& iconColor, const QColor& background);
    void setLead(const QString& text);
    void setTitle(const QString& text, bool bold = true, const QColor& color = QColor());
    void setSubtitle(const QString& text);
    void setDividerShown(bool shown);

    // The row's end, where the page puts its figures and buttons.
    QHBoxLayout* trailing() const { return trailing_; }

    QString lead() const;
    QString title() const;
    QString subtitle() const;
    QString avatarIcon() const { return avatarIcon_; }
    QColor avatarBackground() const { return avatarBackground_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* avatar_ = nullptr;
    ElidedLabel* lead_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QHBoxLayout* trailing_ = nullptr;
    QString avatarIcon_;
    QColor avatarIconColor_;
    QColor avatarBackground_;
    bool titleBold_ = true;
    QColor titleColor_;
    bool divider_ = true;
};

// Lays a VirtualTileList out as one column of ListTiles over the card or box behind it.
void showAsTileColumn(VirtualTileList* list);
