/*
 * Puts a folder of links to one fake browser program on PATH, under the names asked for, and reads
 * back from a log what it was started with. The constructor changes the environment of the whole
 * process and the destructor puts it back, so the object must outlive the launches it is to catch.
 */
#include "support/fake-browser-path.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Keeps an unset variable apart from an empty one, so that restore() can unset it again.
std::optional<QByteArray> variable(const char* name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

void restore(const char* name, const std::optional<QByteArray>& value) {
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

} // namespace

QStringList FakeBrowserPath::allNames() {
    return {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"),
            QStringLiteral("chromium"), QStringLiteral("chromium-browser")};
}

QString FakeBrowserPath::binaryPath() {
    return QStringLiteral(TARNWICK_TEST_BIN_DIR "/fake-browser");
}

FakeBrowserPath::FakeBrowserPath(const QStringList& names, Search search) {
    if (!m_dir.isValid())
        qFatal("No temporary folder for the fake browser.");
    if (!QFile::exists(binaryPath()))
        qFatal("The fake browser is not built: %s", qPrintable(binaryPath()));
    for (const QString& name : names) {
        if (!QFile::link(binaryPath(), programPath(name)))
            qFatal("Cannot link the fake browser as %s.", qPrintable(name));
    }
    m_savedPath = variable("PATH");
    QByteArray path = QFile::encodeName(m_dir.path());
    // Prepend gives "folder:old path"; otherwise the folder stands alone and no installed browser
    // is found. An empty old path is not joined, as a trailing colon would mean the current
    // directory.
    if (search == Search::Prepend && m_savedPath && !m_savedPath->isEmpty())
        path += ':' + *m_savedPath;
    qputenv("PATH", path);
    setVariable("TARNWICK_FAKE_BROWSER_LOG", QFile::encodeName(logPath()));
    setVariable("TARNWICK_FAKE_BROWSER_FOLLOW", "0");
    setVariable("TARNWICK_FAKE_BROWSER_EXIT", "0");
}

FakeBrowserPath::~FakeBrowserPath() {
    restore("PATH", m_savedPath);
    for (const auto& [name, value] : m_savedVariables)
        restore(name.constData(), value);
}

void FakeBrowserPath::setVariable(const char* name, const QByteArray& value) {
    // Only the first change saves the old value. Saving again would keep a value set here, and the
    // destructor would restore that one.
    const bool saved = std::any_of(m_savedVariables.cbegin(), m_savedVariables.cend(),
                                   [name](const auto& entry) { return entry.first == name; });
    if (!saved)
        m_savedVariables.append({QByteArray(name), variable(name)});
    qputenv(name, value);
}

QString FakeBrowserPath::directory() const {
    return m_dir.path();
}

QString FakeBrowserPath::logPath() const {
    return m_dir.filePath(QStringLiteral("launches.jsonl"));
}

QString FakeBrowserPath::programPath(const QString& name) const {
    return m_dir.filePath(name);
}

void FakeBrowserPath::setFollowRedirects(bool follow) {
    setVariable("TARNWICK_FAKE_BROWSER_FOLLOW", follow ? "1" : "0");
}

void FakeBrowserPath::setExitCode(int code) {
    setVariable("TARNWICK_FAKE_BROWSER_EXIT", QByteArray::number(code));
}

QList<QStringList> FakeBrowserPath::launches() const {
    QList<QStringList> launches;
    QFile log(logPath());
    if (!log.open(QIODevice::ReadOnly))
        return launches;
    QList<QByteArray> lines = log.readAll().split('\n');
    // split() gives at least one piece, even for an empty log, so there is one to remove.
    lines.removeLast(); // empty, or a line still being written
    for (const QByteArray& line : std::as_const(lines)) {
        QStringList arguments;
        for (const QJsonValue& argument : QJsonDocument::fromJson(line).array())
            arguments.append(argument.toString());
        launches.append(arguments);
    }
    return launches;
}

bool FakeBrowserPath::waitForLaunches(int count, std::chrono::milliseconds timeout) const {
    // Reads the log anew at each poll and counts finished lines only; more launches than `count`
    // also pass.
    return QTest::qWaitFor([&] { return launches().size() >= count; }, int(timeout.count()));
}
