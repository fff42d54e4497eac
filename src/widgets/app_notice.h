#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;

// A short notice floating at the bottom of a window that hides by itself after a few seconds.
// A window shows one notice at a time: a new one replaces the one on screen. Over a dialog it
// stands clear of the dialog's buttons. Screen readers meet it as an alert carrying its text
// (AppAccessibility), and hear it announced through the window's NoticeAnnouncement, which
// keeps it after the notice has gone.
class AppNotice : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultDurationMs = 4000;

    // `window` may be any widget of the window (or of a dialog) the notice belongs to.
    static AppNotice* show(QWidget* window, const QString& text,
                           int durationMs = defaultDurationMs);
    // The notice on screen in that window, if any.
    static AppNotice* current(QWidget* window);
    // Tells screen readers `text` as a notice is told, for what shows it otherwise (the
    // window's error banner): an alert from `source`, and the window's status line.
    static void announce(QWidget* source, const QString& text);
    // What `source` gave the status line has left the screen (the banner emptied): the line is
    // emptied too while it still reads that.
    static void withdraw(QWidget* source);
    // The page that showed the window's notices was left: the notice on screen goes, and the
    // status line no longer reads a notice's words; what a shown banner gave it stays.
    static void pageLeft(QWidget* window);
    // The window's notice and its status line emptied, so that nothing of one user's work is
    // shown or read to the next.
    static void forget(QWidget* window);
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

// A window's announcement of its notices to screen readers: a status line, one pixel and
// silent on screen, that each notice gives its text, which a reader announces on the change
// and reads back when asked for the window's status (a saved file's path, say, once the notice
// has gone, until its page is left). It lives as long as the window.
class NoticeAnnouncement : public QWidget {
    Q_OBJECT

public:
    // The window's line, made the first time.
    static NoticeAnnouncement* of(QWidget* window);
    // `source` is what shows the text: a notice, the banner.
    void announce(const QString& text, QWidget* source);
    // Empties the line while it reads what `source` gave it.
    void withdraw(const QWidget* source);
    // Empties the line unless it reads what a widget still shown gave it, other than a notice.
    void forgetNotices();
    void clear();
    QString text() const { return accessibleName(); }

private:
    explicit NoticeAnnouncement(QWidget* host);

    QPointer<QWidget> source_;
};
