#include "main-window.h"

#include "channel/binary-messenger.h"
#include "main.h"

#include <QScreen>

QSize initialContentSize(std::optional<QRect> visibleFrame) {
    const QRect frame = visibleFrame.value_or(QRect(0, 0, 1440, 1000));
    return {qMin(frame.width() - 60, 1280), qMin(frame.height() - 80, 860)};
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

void MainWindow::awake() {
    m_messenger = new BinaryMessenger(this);
    setCentralWidget(createTarnwickOps(m_messenger, this));
    setWindowTitle(QStringLiteral("Tarnwick Ops"));
    setMinimumSize(1040, 700);
    QScreen* screen = this->screen();
    resize(initialContentSize(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    if (screen) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
