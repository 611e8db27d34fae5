// Placeholder main window until the desktop program lands.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Корвейн.Велмар©"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
