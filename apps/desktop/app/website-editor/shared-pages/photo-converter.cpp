/*
 * Turns a photo into JPEG by writing its bytes to a temporary folder and running an outside
 * conversion program on that file. When the program leaves several numbered JPEGs instead of one,
 * a second program's listing tells which is the primary image, and that one takes the expected
 * name. A photo that does not convert gives none; a program that cannot start, or a folder or
 * source file that cannot be written, raises PlatformError.
 */
#include "website-editor/shared-pages/photo-converter.h"

#include "foundation/errors.h"
#include "media/media-files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <qcoro/qcoroprocess.h>

namespace {

constexpr std::chrono::minutes programTimeLimit{2};

const QString jpegName = QStringLiteral("photo.jpg");
const QString firstOfSeveralName = QStringLiteral("photo-1.jpg");

// The file heif-convert writes for image `number` (from 1) of a file of several.
QString severalImagesName(int number) {
    return QStringLiteral("photo-%1.jpg").arg(number);
}

struct ProgramRun {
    bool succeeded = false;
    QByteArray output;
};

// Runs `program` with `arguments` to its end; fails only when it cannot start.
QCoro::Task<ProgramRun> runProgram(QString program, QStringList arguments) {
    QProcess process;
    // Error output joins the normal output, so `output` may hold other lines among those
    // primaryImageNumber looks for.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProgram(program);
    process.setArguments(arguments);
    const bool started = co_await qCoro(process).start();
    if (!started)
        throw PlatformError(process.errorString());
    const bool finished = co_await qCoro(process).waitForFinished(programTimeLimit);
    if (!finished) {
        // The wait lets the killed program end before `process` is destroyed. Running out of time
        // counts as an unsuccessful run, not as an exception.
        process.kill();
        process.waitForFinished();
        co_return ProgramRun{};
    }
    co_return ProgramRun{process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                         process.readAll()};
}

// The position (from 1) of the primary image among the top-level images that
// heif-info lists, or none.
std::optional<int> primaryImageNumber(const QByteArray& info) {
    static const QRegularExpression imageLine(QStringLiteral("^image: .*$"),
                                              QRegularExpression::MultilineOption);
    int number = 0;
    auto lines = imageLine.globalMatch(QString::fromUtf8(info));
    while (lines.hasNext()) {
        // If the third "image: " line is the first to end in ", primary", the result is 3 and
        // photo-3.jpg is the file to keep.
        ++number;
        if (lines.next().captured().trimmed().endsWith(QLatin1String(", primary")))
            return number;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> PhotoConverter::toJpeg(QByteArray photo, QString extension,
                                                               QString folderPrefix) const {
    // The converter may be gone after a suspension, so the program names are read from this copy
    // in the coroutine's frame.
    const PhotoConverter self = *this;
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(folderPrefix + QLatin1String("XXXXXX")));
    if (!folder.isValid())
        throw PlatformError(folder.errorString());
    const QString source = folder.filePath(QLatin1String("source.") + extension);
    const QString jpeg = folder.filePath(jpegName);
    {
        // The block closes the file before the program reads it; a short write or a failed flush
        // counts as a failure.
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size() || !file.flush())
            throw PlatformError(file.errorString());
    }
    photo.clear();

    const QStringList conversionArguments{source, jpeg};
    const ProgramRun conversion = co_await runProgram(self.convertProgram, conversionArguments);
    if (!conversion.succeeded)
        co_return std::nullopt;
    if (!QFile::exists(jpeg)) {
        if (!QFile::exists(folder.filePath(firstOfSeveralName)))
            co_return std::nullopt;
        const QStringList infoArguments{source};
        const ProgramRun info = co_await runProgram(self.infoProgram, infoArguments);
        const std::optional<int> primary = info.succeeded ? primaryImageNumber(info.output) : std::nullopt;
        // With no primary image known, none is returned rather than some other image of the file.
        if (!primary ||
            !QFile::rename(folder.filePath(severalImagesName(*primary)), jpeg))
            co_return std::nullopt;
    }
    // Awaited here, so that the read ends before `folder` is removed.
    co_return co_await readMediaFile(jpeg);
}
