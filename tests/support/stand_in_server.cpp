#include "support/stand_in_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include "core/json.h"

#if defined(Q_OS_LINUX)
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

StandInServer::StandInServer(QString program, QStringList arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {}

StandInServer::~StandInServer() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        // Asks the program to stop and gives it three seconds; only then kills it, and waits again
        // so the process has ended before process_ is destroyed.
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

bool StandInServer::start(QString* error) {
    process_.setProgram(program_);
    // The port request comes first so the program picks a free port itself; the caller's arguments
    // follow it.
    process_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments_);
    // Standard error goes straight to the test's own output, while standard output stays readable
    // here for the port and pairing code lines.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The tests log in with the documented demo passwords, whatever the caller's environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QStringLiteral("ORVANE_DEMO_PASSWORD_"))) {
            environment.remove(name);
        }
    }
    process_.setProcessEnvironment(environment);
#if defined(Q_OS_LINUX)
    // A test that crashes never runs its destructors; the server must not outlive it, even
    // when the test died before the signal was asked for.
    const pid_t parent = getpid();
    // Runs in the child before the program starts: the kernel sends SIGTERM when the parent dies,
    // and if the parent is already gone (getppid no longer matches) the signal would never come,
    // so the child exits at once.
    process_.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(1);
        }
    });
#endif
    process_.start();
    if (!process_.waitForStarted(10000)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program_, process_.errorString());
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        // Lines already buffered are read without waiting; otherwise it waits up to 200 ms at a
        // time, gives up early once the program has exited, and lines that do not match are
        // skipped until ten seconds have passed.
        if (!process_.canReadLine() && !process_.waitForReadyRead(200)) {
            if (process_.state() == QProcess::NotRunning) {
                break;
            }
            continue;
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (const QRegularExpressionMatch match = listening.match(line); match.hasMatch()) {
            port_ = static_cast<quint16>(match.captured(1).toUInt());
            return true;
        }
    }
    *error = QStringLiteral("the stand-in store server did not report its port");
    return false;
}

// Reads on from where start stopped, so the code must be printed after the port line; lines read
// before it are not seen again.
std::optional<QString> StandInServer::readPairingCode(int timeoutMs) {
    static const QRegularExpression printed(QStringLiteral("^pairing code: (\\S+)"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!process_.canReadLine() && !process_.waitForReadyRead(200)) {
            if (process_.state() == QProcess::NotRunning) {
                break;
            }
            continue;
        }
        const QString line = QString::fromUtf8(process_.readLine()).trimmed();
        if (const QRegularExpressionMatch match = printed.match(line); match.hasMatch()) {
            return match.captured(1);
        }
    }
    return std::nullopt;
}

QString StandInServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

std::pair<int, QByteArray> StandInServer::testRequest(const QByteArray& method, const QString& path,
                                                      const QByteArray& body) const {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(baseUrl() + path));
    if (!body.isEmpty()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    }
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // After ten seconds the loop ends anyway; an unfinished reply then leaves the answer at status
    // 0 with an empty body.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    std::pair<int, QByteArray> answer{0, {}};
    if (reply->isFinished()) {
        answer.first = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.second = reply->readAll();
    }
    delete reply;
    return answer;
}

std::optional<int> StandInServer::salesCount() const {
    // A status of 0 (no answer) fails here as well.
    const auto [status, bytes] = testRequest("GET", QStringLiteral("/api/_test/sales-count"));
    if (status != 200) {
        return std::nullopt;
    }
    // Parsed without exceptions, so a malformed body gives a non-object value and therefore
    // nothing.
    const Json body = Json::parse(bytes.toStdString(), nullptr, false);
    if (body.is_object() && body.contains("count") && body["count"].is_number_integer()) {
        return body["count"].get<int>();
    }
    return std::nullopt;
}

bool StandInServer::setFault(const QString& route, const QString& kind) const {
    // For setFault("POST /api/cash-movements", "drop") the body is {"fault": "POST
    // /api/cash-movements=drop"}.
    const Json body{{"fault", toStd(route + u'=' + kind)}};
    // Only 204 counts as accepted; any other status, or none, gives false.
    return testRequest("POST", QStringLiteral("/api/_test/faults"), toJsonBytes(body)).first == 204;
}

bool StandInServer::clearFaults() const {
    return testRequest("DELETE", QStringLiteral("/api/_test/faults")).first == 204;
}
