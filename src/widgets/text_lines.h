#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

class QPainter;

// Plain text painted by widgets that draw their own rows (QLabel never elides and costs a
// widget per text).

// The text wrapped at `width` over at most `maxLines` lines, the last one cut with an ellipsis.
// Line breaks in the text count as spaces.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// How many of those lines there would be, without building them.
int wrappedLineCount(const QString& text, const QFont& font, int width, int maxLines);
// The same for a caller that has measured the text's advance in that font already.
int wrappedLineCount(const QString& text, const QFont& font, int width, int maxLines,
                     int advance);

// The text as one left-to-right run inside a right-to-left line: a number with a sign ("-2",
// "+1.5 كغ") would otherwise show its sign after the digits.
QString leftToRightRun(const QString& text);

// Rows and labels are painted again at every scroll and every change beside them, mostly with
// the same texts: the helpers below keep what they measure and shape, for each text and font.

// The text cut with an ellipsis at `width`, as QFontMetrics::elidedText cuts it.
QString elidedLine(const QString& text, const QFont& font, int width,
                   Qt::TextElideMode mode = Qt::ElideRight);
// The text's advance in the font, as QFontMetrics::horizontalAdvance gives it.
int lineAdvance(const QString& text, const QFont& font);
// Paints one line of plain text as painter.drawText(box, alignment | Qt::TextSingleLine, text)
// paints it, in the painter's font and direction.
void drawSingleLine(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
                    const QString& text);

// Draws one line in `box`, vertically centred, at the start edge of `direction` (or at its end,
// or centred), cut with an ellipsis when it is too wide.
void drawLine(QPainter& painter, const QRect& box, const QString& text,
              Qt::LayoutDirection direction, Qt::Alignment horizontal = Qt::AlignLeading);
