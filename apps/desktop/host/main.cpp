#include "main-window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick Ops"));
    QApplication::setQuitOnLastWindowClosed(true);
    MainWindow window;
    window.awake();
    window.show();
    return QApplication::exec();
}
