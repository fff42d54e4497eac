#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

// A small fully rounded label in one colour on a 10 % tint of it: the text, after an icon
// when it has one.
class TintedPill : public QWidget {
public:
    TintedPill(QFont::Weight weight, QMargins padding, QWidget* parent = nullptr);

    void set(const QString& text, const QColor& color, const QString& iconName = {});
    QString text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int iconSide = 14;
    static constexpr int iconGap = 4;
    QMargins padding_;
    QString text_;
    QString iconName_;
    QColor color_;
};
