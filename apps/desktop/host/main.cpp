#include "main-window.h"

#include "ops-auth/ops-sign-in.h"

#include <QApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

namespace {

// For the start-up benchmark (which sets TARNWICK_OPS_STARTUP_MARKS): the
// property _TARNWICK_OPS_RESTORE_ENDED on the window's X window says that the
// sign-in gate's first restore has ended; what it ended in (the usable form,
// or the account bar) is drawn next. The X server reports the property and
// the drawings in the order they were made.
void markRestoreEnded(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* connection = x11->connection();
    static const char name[] = "_TARNWICK_OPS_RESTORE_ENDED";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr), &free);
    if (!atom)
        return;
    const uint32_t ended = 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &ended);
    xcb_flush(connection);
}

} // namespace

int main(int argc, char* argv[]) {
    // Fontconfig reads its configuration and font caches on a second thread
    // while Qt connects to the display; the window's first text needs them.
    std::thread fontconfig([] { FcInit(); });
    QApplication app(argc, argv);
    fontconfig.join();
    prepareHostApplication();
    MainWindow window;
    window.awake();
    if (qEnvironmentVariableIsSet("TARNWICK_OPS_STARTUP_MARKS")) {
        if (auto* gate = window.findChild<OpsSignIn*>())
            QObject::connect(gate, &OpsSignIn::restoreEnded, &window, [&window] { markRestoreEnded(window); });
    }
    window.show();
    return QApplication::exec();
}
