#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

#include "store_server.h"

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
