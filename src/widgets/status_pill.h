#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

// A small fully rounded pill for dark backgrounds: a gold icon, then the label in white.
// Figures change often (the sale page's cart value): the label is measured once per text, and
// the pill's outline and icon are kept as pictures, so a repaint draws only the text.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    StatusPill(const QString& label, const QString& iconName, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setIcon(const QString& iconName);
    QString label() const { return label_; }
    QString iconName() const { return iconName_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal labelAdvance() const;

    QString label_;
    QString iconName_;
    mutable std::optional<qreal> labelAdvance_;
    QPixmap outline_;
    QPixmap icon_;
};
