#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The stand-in store server run as its own program on a free loopback port, for tests that
// drive the whole client against it. Stopped when the object goes.
class StandInServer {
public:
    StandInServer(QString program, QStringList arguments);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Starts the program with `--port 0` and the arguments, and waits for the port it reports.
    bool start(QString* error);
    QString baseUrl() const;
    // The pairing code it printed after its port, or nothing when none came.
    std::optional<QString> readPairingCode(int timeoutMs = 10000);
    // What its test endpoint reports (started with --test-endpoints), or nothing on a failure.
    std::optional<int> salesCount() const;
    // A fault for the next recorded request of a route, while the program runs (started with
    // --test-endpoints): setFault("POST /api/cash-movements", "drop"); the kinds are drop,
    // cut, garbage, reload-fails, slow or slow:<ms> and server-error or
    // server-error:<5xx, 408 or 429>.
    // False when the server refused it.
    bool setFault(const QString& route, const QString& kind) const;
    // Forgets every fault not yet played.
    bool clearFaults() const;

private:
    // One request to the test endpoints; the answer's status (0 without one) and body.
    std::pair<int, QByteArray> testRequest(const QByteArray& method, const QString& path,
                                           const QByteArray& body = {}) const;

    QString program_;
    QStringList arguments_;
    QProcess process_;
    quint16 port_ = 0;
};
