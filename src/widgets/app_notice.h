#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

// A short notice floating at the bottom of a window that hides by itself after a few seconds.
// A window shows one notice at a time: a new one replaces the one on screen. Screen readers
// meet it as an alert carrying its text (AppAccessibility).
class AppNotice : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultDurationMs = 4000;

    // `window` may be any widget of the window (or of a dialog) the notice belongs to.
    static AppNotice* show(QWidget* window, const QString& text,
                           int durationMs = defaultDurationMs);
    // The notice on screen in that window, if any.
    static AppNotice* current(QWidget* window);
    using QWidget::show;

    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppNotice(QWidget* host, const QString& text, int durationMs);
    void place();
    void dismiss();

    QLabel* label_ = nullptr;
    QTimer timer_;
};
