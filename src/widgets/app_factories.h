#pragma once

// The kit's small factories: buttons of a kind, icon buttons, dividers and plain-text labels.

#include "theme/app_theme.h"

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// A push button of the given kind, with an optional Material icon in the kind's colour; a
// chip is a ChipButton.
QPushButton* makeButton(AppTheme::ButtonKind kind, const QString& text,
                        const QString& iconName = QString(), QWidget* parent = nullptr);
// A round icon-only button; the tool tip doubles as its accessible name.
QToolButton* makeIconButton(const QString& iconName, const QString& toolTip,
                            QWidget* parent = nullptr);
// A 1-wide horizontal rule in the soft outline colour.
QFrame* makeDivider(QWidget* parent = nullptr);
// A plain-text label in a text role (server and user text never renders as markup).
QLabel* makeLabel(const QString& text, AppTheme::TextRole role, QWidget* parent = nullptr,
                  const QColor& color = QColor());
