// The yardstick of the cold-start benchmark: the least a Qt Widgets program does to show a
// window with a button, built with the same compiler and flags as the client.
#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("دخول"), &window);
    button->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(button);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
