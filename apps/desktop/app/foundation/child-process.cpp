/*
 * Wraps a QProcess in an object whose signals feed one promise, which runChildProgram() awaits.
 * Output is trimmed to its tail as it arrives, and a precise timer kills a program that runs too
 * long. The wait ends on whichever comes first: a failed start, the process finishing, or the
 * grace period after a kill. Only a failed start becomes an exception; a crash or a time-out is
 * returned in the run's `end`.
 */
#include "foundation/child-process.h"

#include "foundation/errors.h"

#include <QFuture>
#include <QLocale>
#include <QProcess>
#include <QPromise>
#include <QTimer>
#include <memory>
#include <qcoro/qcorofuture.h>

QString ChildOutput::text() const {
    if (!shortened())
        return QString::fromUtf8(tail);
    // The cut may fall inside a character: its remaining bytes are dropped too.
    qsizetype from = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, and at most three follow a lead byte. If "é"
    // (C3 A9) is cut in the middle, the tail starts with A9, which is skipped.
    while (from < tail.size() && from < 3 && (static_cast<unsigned char>(tail[from]) & 0xC0) == 0x80)
        ++from;
    const QLocale c = QLocale::c();
    // With 131072 bytes written, the line reads "the last 64.0 KiB of 128.0 KiB follow."
    return QStringLiteral("[Shortened: the last %1 of %2 follow.]\n")
               .arg(c.formattedDataSize(tail.size(), 1, QLocale::DataSizeIecFormat),
                    c.formattedDataSize(total, 1, QLocale::DataSizeIecFormat)) +
           QString::fromUtf8(QByteArrayView(tail).sliced(from));
}

namespace {

// After a kill, how long to wait for the system to report the end.
constexpr std::chrono::seconds killGrace{10};

void keepTail(ChildOutput& output, QByteArray bytes) {
    if (bytes.isEmpty())
        return;
    // Counts dropped bytes as well; shortened() depends on the total exceeding the tail.
    output.total += bytes.size();
    // A chunk that fills the limit by itself replaces the whole tail, without first joining it to
    // the old bytes.
    if (bytes.size() >= ChildOutput::kept) {
        output.tail = bytes.right(ChildOutput::kept);
        return;
    }
    output.tail.append(bytes);
    if (output.tail.size() > ChildOutput::kept)
        output.tail.remove(0, output.tail.size() - ChildOutput::kept);
}

// Runs one program and ends the wait exactly once.
class ChildRunner : public QObject {
  public:
    explicit ChildRunner(ChildProgram program) : m_program(std::move(program)) {
        m_done.start();
        m_limit.setSingleShot(true);
        // A coarse timer may fire up to 5 % early; a limit never ends a program before its time.
        m_limit.setTimerType(Qt::PreciseTimer);
        m_grace.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] {
            // Set before the kill, so that the finished handler can tell this end from a crash.
            m_run.end = ChildRun::End::TimedOut;
            m_process.kill();
            m_grace.start(killGrace);
        });
        // If the end is still not reported after the grace period, the wait ends anyway, with the
        // run marked as timed out.
        connect(&m_grace, &QTimer::timeout, this, [this] { end(); });
        // The limit counts from the actual start, not from the request to start.
        connect(&m_process, &QProcess::started, this, [this] { m_limit.start(m_program.timeLimit); });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            // Only a failed start has no finished signal after it; a crash is handled there
            // instead.
            if (error == QProcess::FailedToStart) {
                m_failure = m_process.errorString();
                end();
            }
        });
        connect(&m_process, &QProcess::readyReadStandardOutput, this,
                [this] { keepTail(m_run.standardOutput, m_process.readAllStandardOutput()); });
        connect(&m_process, &QProcess::readyReadStandardError, this,
                [this] { keepTail(m_run.errorOutput, m_process.readAllStandardError()); });
        connect(&m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
            // Bytes may still be buffered when the process ends, so they are collected before the
            // wait is released.
            keepTail(m_run.standardOutput, m_process.readAllStandardOutput());
            if (!m_program.mergedOutput)
                keepTail(m_run.errorOutput, m_process.readAllStandardError());
            m_run.exitCode = exitCode;
            // A killed program also reports CrashExit, which must not overwrite TimedOut.
            if (m_run.end != ChildRun::End::TimedOut && status == QProcess::CrashExit)
                m_run.end = ChildRun::End::Crashed;
            end();
        });

        if (!m_program.workingDirectory.isEmpty())
            m_process.setWorkingDirectory(m_program.workingDirectory);
        if (m_program.environment)
            m_process.setProcessEnvironment(*m_program.environment);
        if (m_program.mergedOutput)
            m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Comes last: the folder, environment and channel mode apply only if set before the start,
        // and the handlers must already be connected to catch an early failure.
        m_process.start(m_program.program, m_program.arguments, QIODevice::ReadOnly);
    }

    // A program still running is killed as its QProcess goes; what it reports then is not listened to.
    ~ChildRunner() override { disconnect(&m_process, nullptr, this, nullptr); }

    QFuture<void> future() { return m_done.future(); }
    const std::optional<QString>& failure() const { return m_failure; }
    ChildRun takeRun() { return std::move(m_run); }

  private:
    // Several signals can lead here, for instance a late finish after the grace period. Only the
    // first finishes the promise.
    void end() {
        if (m_ended)
            return;
        m_ended = true;
        m_limit.stop();
        m_grace.stop();
        m_done.finish();
    }

    ChildProgram m_program;
    QProcess m_process;
    QTimer m_limit;
    QTimer m_grace;
    ChildRun m_run;
    std::optional<QString> m_failure;
    bool m_ended = false;
    QPromise<void> m_done;
};

} // namespace

QCoro::Task<ChildRun> runChildProgram(ChildProgram program) {
    // The coroutine owns the runner for the whole wait, so destroying the coroutine early destroys
    // the runner and kills the program.
    auto runner = std::make_unique<ChildRunner>(std::move(program));
    co_await runner->future();
    if (runner->failure())
        throw PlatformError(*runner->failure());
    // Moves the result out of the runner, so it can be taken only once.
    co_return runner->takeRun();
}
