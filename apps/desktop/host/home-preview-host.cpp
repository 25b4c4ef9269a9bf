#include "host/home-preview-host.h"

#include "channel/method-channel.h"
#include "foundation/browser-launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <qcoro/qcorofuture.h>

namespace {

const QString previewChannel = QStringLiteral("tarnwick-ops/home-preview");
const QString pageName = QStringLiteral("index.html");

// Copies everything below `from` into the existing folder `to`. Returns the
// reason of the first failure, or nothing.
std::optional<QString> copyFolder(const QString& from, const QString& to) {
    if (!QFileInfo(from).isDir())
        return QStringLiteral("The home page template folder %1 is missing.").arg(from);
    const QDir source(from);
    QDirIterator entries(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            if (!QDir().mkpath(target))
                return QStringLiteral("Could not create the folder %1.").arg(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        QFile file(entry.filePath());
        if (!file.copy(target))
            return QStringLiteral("Could not copy %1: %2").arg(entry.filePath(), file.errorString());
    }
    return std::nullopt;
}

// The file work of one preview (on a worker thread): the owner-only preview
// folder, the template copied into it and the page written over its
// "index.html" in one step. Returns the reason of a failure, or nothing.
std::optional<QString> writePreviewFolder(const QString& templateFolder, const QString& previewFolder,
                                          const QString& html) {
    try {
        // The temporary directory is shared with other users: the folder is private from the start.
        if (!QDir().mkdir(previewFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return QStringLiteral("Could not create the preview folder %1.").arg(previewFolder);
        if (std::optional<QString> failure = copyFolder(templateFolder, previewFolder))
            return failure;
        QSaveFile page(previewFolder + QLatin1Char('/') + pageName);
        if (!page.open(QIODevice::WriteOnly))
            return page.errorString();
        const QByteArray bytes = html.toUtf8();
        if (page.write(bytes) != bytes.size() || !page.commit())
            return page.errorString();
        return std::nullopt;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Writes the preview folder off the main thread, then, back on it, starts the
// browser and answers.
QCoro::Task<> openPreview(MethodResult result, QString templateFolder, QString previewFolder, QString html,
                          QString browser) {
    const std::optional<QString> failure =
        co_await QtConcurrent::run(writePreviewFolder, templateFolder, previewFolder, html);
    if (failure) {
        result.error(QStringLiteral("preview-write-failed"), *failure);
        co_return;
    }
    if (const std::optional<QString> notStarted =
            openFileInChrome(browser, previewFolder + QLatin1Char('/') + pageName)) {
        result.error(QStringLiteral("preview-open-failed"), *notStarted);
        co_return;
    }
    result.success();
}

void handlePreviewCall(const MethodCall& call, MethodResult result, const QString& assetFolder) {
    if (call.method != QLatin1String("open")) {
        result.notImplemented();
        return;
    }
    if (call.arguments.metaType().id() != QMetaType::QString) {
        result.error(QStringLiteral("invalid-preview"), QStringLiteral("Missing homepage HTML"));
        return;
    }
    const QString browser = chromeBrowserProgram(); // looked up anew for every preview
    if (browser.isEmpty()) {
        result.error(QStringLiteral("chrome-missing"), QStringLiteral("Google Chrome is not installed"));
        return;
    }
    if (!QFileInfo(assetFolder).isDir()) {
        result.error(QStringLiteral("assets-missing"), QStringLiteral("App resources are unavailable"));
        return;
    }
    const QString previewFolder =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("tarnwick-home-preview-") +
                      QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    openPreview(std::move(result), assetFolder + QStringLiteral("/homepage"), previewFolder,
                call.arguments.toString(), browser);
}

} // namespace

QString HomePreviewHost::installedAssetFolder() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
}

void HomePreviewHost::registerChannel(BinaryMessenger* messenger, const QString& assetFolder) {
    MethodChannel(messenger, previewChannel)
        .setMethodCallHandler([assetFolder](const MethodCall& call, MethodResult result) {
            handlePreviewCall(call, std::move(result), assetFolder);
        });
}
