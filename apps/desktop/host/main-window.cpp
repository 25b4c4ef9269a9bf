/*
 * Sets up the main window and its channels. awake() creates the messenger first, because the app
 * library's widget and both channel registrations take it, and makes the secret store before the
 * session channel gets a reference to it. Size and position come last, from the screen's available
 * area.
 */
#include "main-window.h"

#include "channel/binary-messenger.h"
#include "host/home-preview-host.h"
#include "host/keychain-secret-store.h"
#include "host/ops-session-host.h"
#include "main.h"

#include <QApplication>
#include <QScreen>

QSize initialContentSize(std::optional<QRect> visibleFrame) {
    const QRect frame = visibleFrame.value_or(QRect(0, 0, 1440, 1000));
    // The assumed 1440 by 1000 frame leaves 1380 by 920, capped to 1280 by 860; a 1280 by 800
    // frame gives 1220 by 720.
    return {qMin(frame.width() - 60, 1280), qMin(frame.height() - 80, 860)};
}

void prepareHostApplication() {
    QApplication::setApplicationName(QStringLiteral("Tarnwick Ops"));
    QApplication::setQuitOnLastWindowClosed(true);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

MainWindow::~MainWindow() = default;

void MainWindow::awake() {
    m_messenger = new BinaryMessenger(this);
    setCentralWidget(createTarnwickOps(m_messenger, this));
    // No native plug-ins to register: Qt brings file dialogs and web views, QtNetworkAuth Google sign-in.
    HomePreviewHost::registerChannel(m_messenger);
    m_secretStore = std::make_unique<KeychainSecretStore>();
    OpsSessionHost::registerChannel(m_messenger, *m_secretStore);
    setWindowTitle(QStringLiteral("Tarnwick Ops"));
    setMinimumSize(1040, 700);
    QScreen* screen = this->screen();
    resize(initialContentSize(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    if (screen) {
        QRect frame = geometry();
        // Follows resize(), since the centred corner depends on the final size.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
