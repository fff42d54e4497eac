#pragma once

#include <QScrollArea>
#include <QString>

// The style of a scroll area that lets what lies under it (the page's background, a card's
// surface) show through, its viewport and its content widget included.
inline const QString transparentScrollStyle =
    QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");

inline void makeTransparent(QScrollArea* area) {
    area->setStyleSheet(transparentScrollStyle);
}
