/*
 * Sets up a temporary package tree whose runtime is a link to the fake runtime, and steers that
 * program through process-wide environment variables: the plan goes out before a run, and the log
 * is read back after it.
 */
#include "support/fake-website-package.h"

#include <QDir>
#include <QFile>

FakeWebsitePackage::FakeWebsitePackage() {
    package = WebsitePackage::inContents(m_dir.path());
    QDir().mkpath(m_dir.filePath(QStringLiteral("Helpers")));
    QDir().mkpath(package.rendererRoot);
    if (!QFile::link(QStringLiteral(TARNWICK_TEST_BIN_DIR "/fake-runtime"), package.runtime))
        qFatal("Cannot link the fake runtime.");
    qputenv("TARNWICK_FAKE_RUNTIME_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("runs.jsonl"))));
    setPlan(QStringLiteral("{}"));
}

FakeWebsitePackage::~FakeWebsitePackage() {
    qunsetenv("TARNWICK_FAKE_RUNTIME_LOG");
    qunsetenv("TARNWICK_FAKE_RUNTIME_PLAN");
}

void FakeWebsitePackage::setPlan(const QString& plan) {
    qputenv("TARNWICK_FAKE_RUNTIME_PLAN", plan.toUtf8());
}

WebsiteRendering FakeWebsitePackage::rendering(std::chrono::milliseconds limit, const QString& mediaFolder) const {
    return WebsiteRendering{package, mediaFolder, limit};
}

QString FakeWebsitePackage::outputFolder() const {
    return m_dir.filePath(QStringLiteral("out/site"));
}

QList<Json> FakeWebsitePackage::runs() const {
    QList<Json> runs;
    QFile log(m_dir.filePath(QStringLiteral("runs.jsonl")));
    // The log is created by the first run that records itself, so no file means no runs yet.
    if (!log.open(QIODevice::ReadOnly))
        return runs;
    // Each record ends in a newline, so two runs split into three pieces, the last one empty.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            runs.append(parseJson(line));
    }
    return runs;
}
