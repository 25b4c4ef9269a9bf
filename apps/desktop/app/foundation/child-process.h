#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// The one way the console runs a child program (the photo converter, the
// website renderer's scripts): started with a program and an argument list,
// never a shell; awaited without blocking the event loop; killed once its
// time limit has passed, measured by a precise timer from its start, so a
// limit never ends a program early; and each output stream kept only as its
// last bytes, the rest dropped as it arrives, so a program that writes
// without end costs no more memory than a quiet one.

// What to run, and how.
struct ChildProgram {
    QString program;
    QStringList arguments;
    // The working folder; empty: the console's own.
    QString workingDirectory;
    // The environment; none: the console's own.
    std::optional<QProcessEnvironment> environment;
    // The longest run; past it the program is killed.
    std::chrono::milliseconds timeLimit{std::chrono::minutes(10)};
    // Error output goes into standard output, in the order written.
    bool mergedOutput = false;
};

// What one output stream of a child held: its last bytes and how many there were.
struct ChildOutput {
    // At most this many of the last bytes are kept.
    static constexpr qsizetype kept = 64 * 1024;

    QByteArray tail;
    qint64 total = 0;

    bool shortened() const { return total > tail.size(); }
    // The kept bytes as UTF-8 text for a message; when earlier bytes were left
    // out, a first line says so.
    QString text() const;
};

// How a run ended.
struct ChildRun {
    enum class End {
        Exited,   // the program ended by itself with `exitCode`
        Crashed,  // the program was ended by a signal
        TimedOut, // the time limit passed and the program was killed
    };
    End end = End::Exited;
    int exitCode = 0;
    ChildOutput standardOutput;
    ChildOutput errorOutput; // empty with mergedOutput

    bool succeeded() const { return end == End::Exited && exitCode == 0; }
};

// Runs `program` to its end. A program that cannot be started (missing, not
// executable) raises PlatformError with the platform's description as soon as
// the system reports it.
QCoro::Task<ChildRun> runChildProgram(ChildProgram program);
