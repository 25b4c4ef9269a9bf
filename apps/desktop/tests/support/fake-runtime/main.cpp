// A stand-in for the website renderer's runtime (Helpers/tarnwick-node) in tests.
//
// Every start appends one line to the file named by TARNWICK_FAKE_RUNTIME_LOG: a
// JSON object (keys sorted) with its "arguments", its working "directory", the "environment"
// variables ASTRO_TELEMETRY_DISABLED, TARNWICK_SITE_DESIGN and TARNWICK_MEDIA_PATH
// (null when unset), and "files": the name and text of every file in the folder
// of its snapshot argument, as it finds them.
//
// TARNWICK_FAKE_RUNTIME_PLAN tells it how to end, per script file name:
//   {"render-publication.mjs": {"exit": 1, "stderr": "boom", "stdout": "", "sleep_ms": 0, "crash": false}}
// "stdout_bytes" and "stderr_bytes" make it write that many bytes to the stream
// first, in blocks of 64 KiB: "x" repeated, the last ones "<end of output>\n".
// A script without an entry exits 0; a render that exits 0 creates its output folder,
// and a preparation that exits 0 writes a prepared revision ("fake-revision") and the
// host file into the folder it was given.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <csignal>
#include <cstdio>

namespace {

QJsonValue variable(const char* name) {
    return qEnvironmentVariableIsSet(name) ? QJsonValue(qEnvironmentVariable(name)) : QJsonValue();
}

// The snapshot argument: after "--input" for the render, the third argument for the preparation.
QString snapshotArgument(const QStringList& arguments) {
    const qsizetype input = arguments.indexOf(QStringLiteral("--input"));
    if (input >= 0 && input + 1 < arguments.size())
        return arguments.at(input + 1);
    return arguments.size() >= 3 ? arguments.at(2) : QString();
}

QJsonObject filesBeside(const QString& file) {
    QJsonObject files;
    if (file.isEmpty())
        return files;
    const QDir folder = QFileInfo(file).dir();
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Files, QDir::Name)) {
        QFile content(entry.filePath());
        if (content.open(QIODevice::ReadOnly))
            files.insert(entry.fileName(), QString::fromUtf8(content.readAll()));
    }
    return files;
}

void record(const QStringList& arguments) {
    const QString path = qEnvironmentVariable("TARNWICK_FAKE_RUNTIME_LOG");
    if (path.isEmpty())
        return;
    QJsonObject environment;
    for (const char* name : {"ASTRO_TELEMETRY_DISABLED", "TARNWICK_SITE_DESIGN", "TARNWICK_MEDIA_PATH"})
        environment.insert(QLatin1String(name), variable(name));
    QJsonObject line;
    line.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(arguments));
    line.insert(QStringLiteral("directory"), QDir::currentPath());
    line.insert(QStringLiteral("environment"), environment);
    line.insert(QStringLiteral("files"), filesBeside(snapshotArgument(arguments)));
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "fake-runtime: cannot write %s\n", qPrintable(path));
        return;
    }
    log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "fake-runtime: cannot write %s\n", qPrintable(path));
}

// Writes `count` bytes to `stream`: "x"s, and the last of them "<end of output>\n".
void writeBytes(FILE* stream, qint64 count) {
    const QByteArray end = "<end of output>\n";
    const QByteArray block(64 * 1024, 'x');
    qint64 left = count;
    while (left > end.size()) {
        const qint64 part = qMin<qint64>(left - end.size(), block.size());
        std::fwrite(block.constData(), 1, std::size_t(part), stream);
        left -= part;
    }
    std::fwrite(end.right(left).constData(), 1, std::size_t(left), stream);
    std::fflush(stream);
}

void writePreparedSite(const QString& folder) {
    writeFile(folder + QStringLiteral("/website-revision.json"),
              R"({"state":"prepared","revision_id":"fake-revision"})");
    writeFile(folder + QStringLiteral("/_tarnwick/sandbox-host.json"), "{}");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    record(arguments);

    const QString script = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    const QJsonObject plan = QJsonDocument::fromJson(qgetenv("TARNWICK_FAKE_RUNTIME_PLAN")).object();
    const QJsonObject end = plan.value(script).toObject();
    if (const int sleep = end.value(QStringLiteral("sleep_ms")).toInt(); sleep > 0)
        QThread::msleep(sleep);
    writeBytes(stdout, end.value(QStringLiteral("stdout_bytes")).toInteger());
    writeBytes(stderr, end.value(QStringLiteral("stderr_bytes")).toInteger());
    std::fputs(end.value(QStringLiteral("stdout")).toString().toUtf8().constData(), stdout);
    std::fputs(end.value(QStringLiteral("stderr")).toString().toUtf8().constData(), stderr);
    std::fflush(nullptr);
    if (end.value(QStringLiteral("crash")).toBool())
        std::raise(SIGKILL);
    const int exitCode = end.value(QStringLiteral("exit")).toInt(0);
    const qsizetype output = arguments.indexOf(QStringLiteral("--output"));
    if (exitCode == 0 && output >= 0 && output + 1 < arguments.size())
        QDir().mkpath(arguments.at(output + 1));
    if (exitCode == 0 && script == QLatin1String("prepare.mjs") && arguments.size() >= 2)
        writePreparedSite(arguments.at(1));
    return exitCode;
}
