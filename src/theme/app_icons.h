#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Icons drawn from the Material Icons font, by the font's ligature names ("point_of_sale"). The
// font has the filled forms only: a name ending in "_outlined" ("history_outlined") draws the
// glyph of the name before it as an outline, unless the font has a glyph of the whole name.
namespace AppIcons {

// The loaded icon font's family, or empty when the font is nowhere to be found.
QString fontFamily();
// The icon font at a pixel size, as the icons are drawn (invalid without the font).
QRawFont font(int pixelSize);
// 0 for a name the table does not know; an outlined name gives 0 too.
char32_t codepoint(const QString& name);
bool isOutlined(const QString& name);
QStringList names();
// Directional icons (arrows, log in and out) flip when the application reads right to left.
bool isMirroredInRightToLeft(const QString& name);
bool mirrors(const QString& name);
// Draws the glyph centred in `rect`, as large as its shorter side.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color);

}  // namespace AppIcons

// A scalable icon in one colour (38 % of it when disabled); null for an unknown name.
QIcon materialIcon(const QString& name, int size, const QColor& color);
// `devicePixelRatio` 0 takes the application's.
QPixmap materialPixmap(const QString& name, int size, const QColor& color,
                       qreal devicePixelRatio = 0);
