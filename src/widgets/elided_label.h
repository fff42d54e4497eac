#pragma once

#include <QFrame>
#include <QString>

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

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeading | Qt::AlignVCenter;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};
