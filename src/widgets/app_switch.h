#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QLabel;

// An on/off switch: a rounded track with a round thumb, at the reading end when on (the left
// in right-to-left). Checkable; toggled() reports a change the user made or setChecked() made.
class AppSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit AppSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

// A row with a title, a grey subtitle under it and a switch at its end; a click anywhere on the
// row turns the switch, as on the switch itself.
class AppSwitchTile : public QWidget {
    Q_OBJECT

public:
    AppSwitchTile(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    bool isChecked() const;
    // Sets the state without the user: toggled() follows as for any change.
    void setChecked(bool checked);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    AppSwitch* toggle() const { return switch_; }

signals:
    void toggled(bool checked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    AppSwitch* switch_ = nullptr;
};
