#include "widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    text_ = text;
    setAccessibleName(singleLine());
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

QString ElidedLabel::singleLine() const {
    QString line = text_;
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QLatin1Char('\t')) {
            c = QLatin1Char(' ');
        }
    }
    return line;
}

QString ElidedLabel::displayedText() const {
    return fontMetrics().elidedText(singleLine(), elideMode_, contentsRect().width());
}

bool ElidedLabel::isElided() const {
    return displayedText() != singleLine();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return QSize(fm.horizontalAdvance(singleLine()) + m.left() + m.right() + 1,
                 fm.height() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    const int ellipsis =
        std::min(fm.horizontalAdvance(QChar(0x2026)), fm.horizontalAdvance(singleLine()) + 1);
    return QSize(ellipsis + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment_);
    painter.drawText(contentsRect(), int(aligned | Qt::TextSingleLine), displayedText());
}

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        updateGeometry();
    }
    QFrame::changeEvent(event);
}
