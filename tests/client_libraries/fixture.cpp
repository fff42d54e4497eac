#include <QHostAddress>
#include <QString>
#include <QWidget>

// A core that breaks every rule of cmake/client_libraries.cmake: it links Qt Network and Qt
// Widgets (each used, so that no linker drops them) and neither libcurl nor libcups.
bool fixtureIsLoopback(const QString& address) {
    return QHostAddress(address).isLoopback();
}

QWidget* fixtureWidget() {
    return new QWidget;
}
