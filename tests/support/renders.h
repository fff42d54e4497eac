#pragma once

// Pictures of widgets saved under renders/ in the test's working folder, to be looked at by
// hand; nothing compares them.

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

inline QString renderPath(const QString& name) {
    const QString folder = QDir::currentPath() + QStringLiteral("/renders/");
    QDir().mkpath(folder);
    return folder + name + QStringLiteral(".png");
}

// Lays out whatever asked for it, so that a picture shows the settled widgets.
inline void settleLayouts() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

// A dialog over the window it covers, as one picture.
inline void renderOver(QWidget* window, QWidget* dialog, const QString& name) {
    settleLayouts();
    QPixmap composite = window->grab();
    {
        QPainter painter(&composite);
        painter.drawPixmap(dialog->geometry().topLeft() - window->geometry().topLeft(),
                           dialog->grab());
    }
    QVERIFY(composite.save(renderPath(name)));
}
