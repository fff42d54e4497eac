#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A cupsd of the test's own, on a socket in a private folder, with one cups-pdf queue: the
// real print system without touching the machine's. The queue is a cups-pdf instance of its own
// that writes each job as a PDF into the private folder, never into the user's ~/PDF, which
// every run on the machine shares. Starting it is bounded in time, so a machine where it cannot
// run (no CUPS installed, not root, no cups-pdf) gives a reason to skip and never a hang.
class PrivateCupsServer {
public:
    static inline const QString queue = QStringLiteral("orvane-labels");

    PrivateCupsServer() = default;
    ~PrivateCupsServer();
    PrivateCupsServer(const PrivateCupsServer&) = delete;
    PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

    // Starts cupsd and adds the queue; false with the reason when it cannot.
    bool start(QString* reason);
    // What CUPS_SERVER must be for libcups (and Qt's printer list) to reach it.
    QString socketPath() const;
    // Where the queue writes its jobs.
    QString outputFolder() const;
    // The value of a job attribute (its first value, as text) of the latest job of the queue
    // with that title, as the server recorded it; none when there is no such job or attribute.
    std::optional<QString> jobAttribute(const QString& title, const QByteArray& attribute) const;

private:
    QTemporaryDir folder_;
    // The instance's configuration: cups-pdf reads it only from its own folder in /etc/cups.
    QString instanceConfig_;
    QProcess cupsd_;
};
