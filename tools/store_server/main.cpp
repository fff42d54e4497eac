#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

#include "store_server.h"

#if defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

// A signal handler may only write to a descriptor; the event loop reads it and quits, so the
// server's destructors run and the backup folder it made for itself goes with them.
int stopSignalSockets[2] = {-1, -1};

void writeStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(stopSignalSockets[0], &byte, 1);
    errno = saved;
}

bool quitOnStopSignals(QCoreApplication& app) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, stopSignalSockets) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(stopSignalSockets[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = writeStopSignal;
    sigemptyset(&action.sa_mask);
    // A second signal ends a stop that hangs.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace
#endif

// The stand-in store server for trying the client and for end-to-end tests.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << store_server::StoreServerOptions::usage();
        return 0;
    }
#if defined(Q_OS_UNIX)
    if (!quitOnStopSignals(app)) {
        err << "cannot watch for SIGTERM and SIGINT\n";
        return 1;
    }
#endif
    QString error;
    auto options = store_server::StoreServerOptions::parse(arguments, &error);
    if (!options) {
        err << error << '\n' << store_server::StoreServerOptions::usage();
        return 2;
    }
    // Passwords come from the environment rather than the command line, which others can read.
    options->passwords = store_server::StoreServerOptions::passwordsFromEnvironment(
        QProcessEnvironment::systemEnvironment());
    store_server::StoreServer server(*options);
    if (!server.start(&error)) {
        err << "cannot listen on 127.0.0.1:" << options->port << ": " << error << '\n';
        return 1;
    }
    // Tests read the port from the first line.
    out << "listening on 127.0.0.1:" << server.port() << Qt::endl;
    out << "pairing code: " << server.pairingCode() << Qt::endl;
    QObject::connect(&server, &store_server::StoreServer::pairingCodeChanged,
                     [&out](const QString& code) { out << "pairing code: " << code << Qt::endl; });
    return app.exec();
}
