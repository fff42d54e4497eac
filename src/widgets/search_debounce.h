#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The pause between typing and searching: each schedule() restarts the wait, and the last
// text is handed on once the typing has stopped for the interval. A submitted text (a scan,
// Enter) calls cancel() so that the search its typing scheduled never runs after it.
class SearchDebounce : public QObject {
    Q_OBJECT

public:
    SearchDebounce(int intervalMs, QObject* parent = nullptr);

    void schedule(const QString& text);
    void cancel();
    // A search scheduled by typing that has not started yet.
    bool isPending() const { return timer_.isActive(); }
    int interval() const { return timer_.interval(); }

signals:
    void fired(const QString& text);

private:
    QTimer timer_;
    QString pending_;
};
