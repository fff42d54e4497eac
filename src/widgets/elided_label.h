#pragma once

#include <QFrame>
#include <QString>

#include <optional>

// One line of plain text cut with an ellipsis at its end when it does not fit (QLabel never
// elides). Line breaks in the text are shown as spaces.
class ElidedLabel : public QFrame {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);

    Qt::TextElideMode elideMode() const { return elideMode_; }
    void setElideMode(Qt::TextElideMode mode);

    // A text too wide for the label is painted smaller, down to this share of the font's size,
    // before it is cut (a figure on a card). 1: never smaller, the default.
    void setShrinkLimit(qreal smallestScale);
    qreal shrinkLimit() const { return shrinkLimit_; }
    // The font the text is painted in at the current width.
    QFont displayedFont() const;

    // The text as painted at the current width.
    QString displayedText() const;
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString singleLine() const;
    // The text's advance in the label's font, measured once per text and font: layouts ask for
    // the size hint many times over, and each measure shapes the text again.
    qreal naturalAdvance() const;
    int naturalWidth() const;
    // Whether the text fits the room as it is, by the test that eliding applies.
    bool fits() const;

    QString text_;
    mutable std::optional<qreal> naturalAdvance_;
    Qt::Alignment alignment_ = Qt::AlignLeading | Qt::AlignVCenter;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    qreal shrinkLimit_ = 1;
};
