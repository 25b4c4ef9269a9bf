#include "main-window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    prepareHostApplication();
    MainWindow window;
    window.awake();
    window.show();
    return QApplication::exec();
}
