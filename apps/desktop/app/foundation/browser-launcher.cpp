#include "foundation/browser-launcher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

QString chromeBrowserProgram() {
    static const QStringList names{
        QStringLiteral("google-chrome"),
        QStringLiteral("google-chrome-stable"),
        QStringLiteral("chromium"),
        QStringLiteral("chromium-browser"),
    };
    for (const QString& name : names) {
        const QString program = QStandardPaths::findExecutable(name);
        if (!program.isEmpty())
            return program;
    }
    return {};
}

bool openInChrome(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    const QString program = chromeBrowserProgram();
    if (program.isEmpty())
        return false;
    // The address starts with its scheme, so the browser cannot take it for an option.
    return QProcess::startDetached(program, {QString::fromLatin1(url.toEncoded())});
}

std::optional<QString> openFileInChrome(const QString& program, const QString& file) {
    QProcess browser;
    browser.setProgram(program);
    // "file:///…" starts with its scheme, so the browser cannot take it for an option.
    browser.setArguments({QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())});
    if (browser.startDetached())
        return std::nullopt;
    const QString reason = browser.errorString();
    return reason.isEmpty() ? QStringLiteral("The browser could not be started.") : reason;
}
