/*
 * Paints one line of text, with line breaks and tabs turned to spaces. A too-wide line is first
 * shrunk toward the shrink limit, then elided to the contents width. The line's natural advance is
 * cached and cleared on a new text or font; it drives the size hint, the fit test and the
 * shrinking. displayedFont and displayedText are worked out again from the current contents
 * rectangle on each call, so paintEvent and the accessors agree.
 */
#include "widgets/elided_label.h"

#include "widgets/text_lines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    // The old hint is taken before the text changes, because sizeHint reads the cached advance
    // that is reset next.
    const QSize before = sizeHint();
    text_ = text;
    naturalAdvance_.reset();
    setAccessibleName(singleLine());
    // A new text of the same width moves nothing: only the label paints again.
    if (sizeHint() != before) {
        updateGeometry();
    }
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

void ElidedLabel::setShrinkLimit(qreal smallestScale) {
    // A limit of 0.05 becomes 0.1 and a limit of 2 becomes 1.
    shrinkLimit_ = std::clamp(smallestScale, 0.1, 1.0);
    update();
}

qreal ElidedLabel::naturalAdvance() const {
    if (!naturalAdvance_) {
        naturalAdvance_ = QFontMetricsF(font()).horizontalAdvance(singleLine());
    }
    return *naturalAdvance_;
}

int ElidedLabel::naturalWidth() const {
    return qRound(naturalAdvance());
}

bool ElidedLabel::fits() const {
    return naturalAdvance() <= contentsRect().width();
}

QFont ElidedLabel::displayedFont() const {
    QFont shown = font();
    const int room = contentsRect().width();
    const int natural = naturalWidth();
    // Nothing is shrunk when shrinking is off or the text already fits. A width of zero or less
    // also returns early, which keeps the division below from dividing by zero.
    if (shrinkLimit_ >= 1 || natural <= room || natural <= 0 || room <= 0) {
        return shown;
    }
    // The theme sizes its fonts in pixels; a font in points scales the same way.
    const bool pixels = shown.pixelSize() > 0;
    const qreal size = pixels ? shown.pixelSize() : shown.pointSizeF();
    const qreal smallest = size * shrinkLimit_;
    // The proportional size, never below the limit. A 20-pixel font, text 200 wide in 150 of room
    // and a limit of 0.5 give max(10, 15) = 15.
    qreal scaled = std::max(smallest, size * room / natural);
    const auto apply = [&](qreal value) {
        if (pixels) {
            shown.setPixelSize(std::max(1, int(value)));
        } else {
            shown.setPointSizeF(value);
        }
    };
    apply(scaled);
    // Whole pixel sizes and rounded metrics may still leave it a little too wide.
    while (lineAdvance(singleLine(), shown) > room && scaled - 1 >= smallest) {
        scaled -= 1;
        apply(scaled);
    }
    return shown;
}

QString ElidedLabel::displayedText() const {
    if (fits()) {
        return singleLine();
    }
    return elidedLine(singleLine(), displayedFont(), contentsRect().width(), elideMode_);
}

bool ElidedLabel::isElided() const {
    return displayedText() != singleLine();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    // The extra pixel covers rounding. An advance of 100.4 rounds to 100, and without it the text
    // would not fit its own hint under fits().
    return QSize(naturalWidth() + m.left() + m.right() + 1, fm.height() + m.top() + m.bottom());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    // Room for an ellipsis alone, or for the whole text if that is narrower.
    const int ellipsis = std::min(fm.horizontalAdvance(QChar(0x2026)), naturalWidth() + 1);
    return QSize(ellipsis + m.left() + m.right(), fm.height() + m.top() + m.bottom());
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const Qt::Alignment aligned = QStyle::visualAlignment(layoutDirection(), alignment_);
    const QFont shown = displayedFont();
    painter.setFont(shown);
    // Shaped once for its font and width: a figure on a card is painted again with every change
    // of the card around it.
    drawSingleLine(painter, contentsRect(), aligned,
                   elidedLine(singleLine(), shown, contentsRect().width(), elideMode_));
}

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Only a font change invalidates the measured advance. A contents change alters the room,
        // not the text's width.
        naturalAdvance_.reset();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        updateGeometry();
    }
    QFrame::changeEvent(event);
}
