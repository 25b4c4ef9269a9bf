/*
 * Runs real child processes through runChildProgram and checks the ChildRun that comes back: how
 * the process ended, its exit code, and what was kept of each output stream. Most tests start the
 * fake runtime, which behaves as a JSON plan in its environment says; the others use /bin/sh or a
 * path that cannot start. runTask hands back the finished result, so the tests read from top to
 * bottom. Qt Test runs the slots in the order they are declared, and the memory measurement relies
 * on that.
 */
#include "foundation/child-process.h"
#include "foundation/errors.h"
#include "support/run-task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString fakeRuntime = QStringLiteral(TARNWICK_TEST_BIN_DIR "/fake-runtime");

// The fake runtime running "script.mjs", which ends as `plan` says (see fake-runtime/main.cpp).
ChildProgram script(const QString& plan, std::chrono::milliseconds limit = 60s) {
    ChildProgram program;
    program.program = fakeRuntime;
    program.arguments = QStringList{QStringLiteral("script.mjs")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The plan is inserted as raw JSON under the script's name, which has to match the argument
    // above: {"exit": 3} becomes {"script.mjs": {"exit": 3}}.
    environment.insert(QStringLiteral("TARNWICK_FAKE_RUNTIME_PLAN"), QStringLiteral(R"({"script.mjs": %1})").arg(plan));
    // A value inherited from the test's own environment would otherwise reach the child.
    environment.remove(QStringLiteral("TARNWICK_FAKE_RUNTIME_LOG"));
    program.environment = environment;
    program.timeLimit = limit;
    return program;
}

// The most memory this process has held at once, in bytes.
qint64 peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    // The caller requires a peak above zero, so an unreadable file fails the test instead of
    // passing as no growth.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The kernel reports the high-water mark in units of 1024 bytes: "VmHWM: 20480 kB" is cut
    // after its six-character label, and the first word, 20480, gives 20971520 bytes.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// What QProcess itself says of a program that cannot start.
QString startFailureOf(const QString& program) {
    // The expected wording comes from a second, direct attempt, so the test does not depend on the
    // platform's error texts.
    QProcess process;
    process.start(program, {});
    process.waitForStarted();
    return process.errorString();
}

} // namespace

class ChildProcessTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs first, while the process is small, so that its peak memory says what this run took.
    void outputIsKeptAsItsLastBytes() {
        const qint64 peakBefore = peakMemory();
        QVERIFY(peakBefore > 0);
        // 100 MiB is far more than the 24 MiB of growth allowed below, so the test passes only if
        // output is dropped while it arrives, not gathered and cut at the end.
        const qint64 written = 100 * 1024 * 1024;
        const ChildRun run =
            runTask(runChildProgram(script(QStringLiteral(R"({"exit": 1, "stderr_bytes": %1, "stdout": "done"})")
                                               .arg(written))));
        const qint64 grown = peakMemory() - peakBefore;
#ifndef __SANITIZE_ADDRESS__
        // (AddressSanitizer keeps freed memory in quarantine, so the peak says nothing there.)
        QVERIFY2(grown < 24 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(grown)));
#else
        Q_UNUSED(grown);
#endif

        QCOMPARE(run.end, ChildRun::End::Exited);
        QCOMPARE(run.exitCode, 1);
        // The total counts every byte written, while the tail holds only the last
        // ChildOutput::kept of them.
        QCOMPARE(run.errorOutput.total, written);
        QCOMPARE(run.errorOutput.tail.size(), ChildOutput::kept);
        QVERIFY(run.errorOutput.shortened());
        QVERIFY(run.errorOutput.tail.endsWith("xxx<end of output>\n"));
        const QString text = run.errorOutput.text();
        QVERIFY(text.startsWith(QStringLiteral("[Shortened: the last 64.0 KiB of 100.0 MiB follow.]\nxxx")));
        // The output is plain ASCII, one character to a byte, so the 100 spare characters are for
        // the notice in front.
        QVERIFY(text.size() < ChildOutput::kept + 100);

        // The other stream is whole and says nothing of shortening.
        QVERIFY(!run.standardOutput.shortened());
        QCOMPARE(run.standardOutput.text(), QStringLiteral("done"));
    }

    void shortenedTextStartsOnACharacter() {
        ChildOutput output;
        // The tail is seven bytes long, and the notice counts all seven, although the stray first
        // byte is left out of the text.
        output.tail = QByteArray("\xa9 caf\xc3\xa9"); // the cut left the last byte of a character
        output.total = 1000;
        QCOMPARE(output.text(), QStringLiteral("[Shortened: the last 7 bytes of 1000 bytes follow.]\n caf\u00e9"));
    }

    void ends_data() {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("standardOutput");
        QTest::addColumn<QByteArray>("errorOutput");
        const int exited = int(ChildRun::End::Exited);
        QTest::newRow("succeeds") << R"({"stdout": "out", "stderr": "err"})" << false << exited << 0
                                  << QByteArray("out") << QByteArray("err");
        QTest::newRow("exit code 3") << R"({"exit": 3, "stderr": "no"})" << false << exited << 3 << QByteArray()
                                     << QByteArray("no");
        // With merged outputs the error text arrives on the standard stream, and the error stream
        // stays empty.
        QTest::newRow("merged outputs") << R"({"stderr": "err"})" << true << exited << 0 << QByteArray("err")
                                        << QByteArray();
        // The 0 only fills the exit code column, which is not compared after a crash. What was
        // written before the crash must still be there.
        QTest::newRow("ended by a signal") << R"({"crash": true, "stderr": "half"})" << false
                                           << int(ChildRun::End::Crashed) << 0 << QByteArray() << QByteArray("half");
    }
    void ends() {
        QFETCH(QString, plan);
        QFETCH(bool, merged);
        QFETCH(int, end);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, standardOutput);
        QFETCH(QByteArray, errorOutput);
        ChildProgram program = script(plan);
        program.mergedOutput = merged;
        const ChildRun run = runTask(runChildProgram(program));
        QCOMPARE(int(run.end), end);
        if (run.end == ChildRun::End::Exited)
            QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.succeeded(), end == int(ChildRun::End::Exited) && exitCode == 0);
        QCOMPARE(run.standardOutput.tail, standardOutput);
        QCOMPARE(run.errorOutput.tail, errorOutput);
    }

    void workingFolderAndEnvironment() {
        QTemporaryDir folder;
        ChildProgram program;
        program.program = QStringLiteral("/bin/sh");
        program.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("pwd; printf %s \"$CHILD_TEST\"")};
        program.workingDirectory = folder.path();
        // This environment starts empty, so the child gets CHILD_TEST and no inherited PATH. The
        // shell is therefore named by its full path, and pwd and printf are built into it.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("CHILD_TEST"), QStringLiteral("given"));
        program.environment = environment;
        const ChildRun run = runTask(runChildProgram(program));
        QVERIFY(run.succeeded());
        // The temporary folder may be reached through a symbolic link, so its canonical path is
        // compared with what pwd prints.
        QCOMPARE(run.standardOutput.text(), QDir(folder.path()).canonicalPath() + QStringLiteral("\ngiven"));
    }

    // A program that cannot start fails as soon as the system says so, in
    // QProcess's own words, not after a wait for a start that never comes.
    void programThatCannotStartFailsAtOnce_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/tarnwick-program");
        QTest::newRow("not executable") << QStringLiteral(TARNWICK_SOURCE_DIR "/README.md");
    }
    void programThatCannotStartFailsAtOnce() {
        QFETCH(QString, program);
        ChildProgram child;
        child.program = program;
        QElapsedTimer timer;
        timer.start();
        try {
            runTask(runChildProgram(child));
            // Reached only when no error was thrown. Any exception other than PlatformError passes
            // the handler by and fails the test too.
            QFAIL("The program ran.");
        } catch (const PlatformError& error) {
            QCOMPARE(error.message(), startFailureOf(program));
        }
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    // The time limit is a precise timer from the program's start: a program
    // killed for its time never ran for less than the limit.
    void limitNeverEndsEarly_data() {
        QTest::addColumn<int>("limitMs");
        QTest::newRow("0.2 s") << 200;
        QTest::newRow("0.5 s") << 500;
        QTest::newRow("1 s") << 1000;
        QTest::newRow("1.5 s") << 1500;
    }
    void limitNeverEndsEarly() {
        QFETCH(int, limitMs);
        QElapsedTimer timer;
        timer.start();
        const ChildRun run =
            runTask(runChildProgram(script(QStringLiteral(R"({"sleep_ms": 60000})"), std::chrono::milliseconds(limitMs))));
        // The division rounds down, so 199.9 ms counts as 199 and fails a limit of 200. The timer
        // starts before the child does, so the measured time is not shorter than the child's run.
        const qint64 took = timer.nsecsElapsed() / 1000000;
        QCOMPARE(run.end, ChildRun::End::TimedOut);
        QVERIFY(!run.succeeded());
        QVERIFY2(took >= limitMs, qPrintable(QStringLiteral("ended after %1 ms").arg(took)));
        // The script would sleep for 60 s, so an end within ten seconds of the limit shows that
        // the limit stopped it. The margin allows for a slow machine.
        QVERIFY2(took < limitMs + 10000, qPrintable(QStringLiteral("ended after %1 ms").arg(took)));
    }
};

QTEST_GUILESS_MAIN(ChildProcessTest)
#include "child-process-test.moc"
