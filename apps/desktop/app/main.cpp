#include "main.h"

#include "foundation/assets.h"
#include "foundation/host-channels.h"
#include "media/website-media-picker.h"
#include "ops-auth/ops-sign-in.h"
#include "website-editor/shared-pages/controls/focus-rules.h"
#include "website-editor/shared-pages/controls/ops-palette.h"
#include "website-editor/shared-pages/controls/photo-choice.h"
#include "website-editor/shared-pages/controls/style-sheet.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWidget>
#include <utility>

namespace {

// The application font: the "Ops" family installed in assets/fonts. The
// sign-in gate's first frame only uses the regular face; the other faces are
// added once it has been painted (`loadOpsFont(false)`).
void loadOpsFont(bool regularOnly) {
    static bool regularLoaded = false;
    static bool othersLoaded = false;
    const QDir fonts(assetPath(QStringLiteral("fonts")));
    const QString regular = QStringLiteral("Ops-Regular.otf");
    if (!std::exchange(regularLoaded, true))
        QFontDatabase::addApplicationFont(fonts.filePath(regular));
    if (regularOnly || std::exchange(othersLoaded, true))
        return;
    for (const QString& name : fonts.entryList({QStringLiteral("Ops-*.otf")}, QDir::Files, QDir::Name)) {
        if (name != regular)
            QFontDatabase::addApplicationFont(fonts.filePath(name));
    }
}

// A light theme whose font family is "Ops", with the sign-in gate's part of
// the console's style sheet (the whole sheet follows the first frame).
void applyTheme() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(opsPalette());

    loadOpsFont(true);
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Ops")});
    QApplication::setFont(font);
    qApp->setStyleSheet(signInStyleSheet());
}

// What the first frame could do without: the font's other faces and the rules
// of the console's screens.
void completeTheme() {
    loadOpsFont(false);
    qApp->setStyleSheet(opsStyleSheet());
}

} // namespace

WorkspaceFactory workspaceFactory() {
    return [](QWidget* parent) -> QWidget* { return new EditorWorkspace(WorkspaceServices(), parent); };
}

QWidget* createTarnwickOps(BinaryMessenger* messenger, QWidget* parent) {
    setHostMessenger(messenger);
    // The gate's images are made while the theme loads.
    OpsSignIn::prepareImages();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool widgets = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (widgets) {
        applyTheme();
        // The keyboard stays in its screen, and Tab follows the screen.
        installFocusGuard();
    }
    auto* root = new QWidget(parent);
    root->setObjectName(QStringLiteral("TarnwickOps"));
    root->setWindowTitle(QStringLiteral("Tarnwick Ops"));
    // "Choose photo" and "Add photo" pick from the media library inside the
    // workspace, else from disk: the chooser of the console's window and of the
    // dialogs it opens.
    new PhotoChooser(websitePhotoPicker(), root->window());
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* gate = new OpsSignIn(workspaceFactory(), {}, OpsSignIn::defaultAuth(), root);
    layout->addWidget(gate);
    if (widgets)
        QObject::connect(gate, &OpsSignIn::firstPainted, gate, completeTheme);
    return root;
}
