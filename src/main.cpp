#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    // Right to left must be set before the first widget exists.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane POS"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Orvane POS"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
