#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAbstractButton;

// Gives a button a small turning ring in place of its icon while something it started runs
// (the button is usually disabled meanwhile: the ring keeps its colour then).
class ButtonBusyIcon : public QObject {
    Q_OBJECT

public:
    ButtonBusyIcon(QAbstractButton* button, const QString& iconName, const QColor& color,
                   int size = 18);

    void setBusy(bool busy);
    bool isBusy() const { return timer_.isActive(); }
    void setIconName(const QString& iconName);

private:
    void paint();

    QPointer<QAbstractButton> button_;
    QString iconName_;
    QColor color_;
    int size_;
    qreal angle_ = 0;
    QTimer timer_;
};
