#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class StatusSwitch;

// A form row with a title, a grey subtitle under it and a StatusSwitch at its end. Like the
// switch it shows the page's value: a tap anywhere on the row asks for the other value
// (toggleRequested) and the page answers with setOn().
class SwitchTile : public QWidget {
    Q_OBJECT

public:
    SwitchTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const;
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    StatusSwitch* toggle() const { return switch_; }

signals:
    void toggleRequested(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    StatusSwitch* switch_ = nullptr;
};
