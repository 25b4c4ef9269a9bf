/*
 * Turns a photo into JPEG by running external programs on files in a temporary folder. toJpeg
 * writes the photo, runs the converter and reads the picture back; if numbered pictures appear
 * instead of one, it asks the info program which is primary and takes that one. The folder object
 * lives in the coroutine's frame, so it must stay there until the last read is done.
 */
#include "website-editor/shared-pages/media/photo-converter.h"

#include "foundation/child-process.h"
#include "foundation/errors.h"
#include "website-editor/shared-pages/media/media-files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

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
    ChildProgram child;
    child.program = std::move(program);
    child.arguments = std::move(arguments);
    child.timeLimit = programTimeLimit;
    child.mergedOutput = true;
    const ChildRun run = co_await runChildProgram(std::move(child));
    co_return ProgramRun{run.succeeded(), run.standardOutput.tail};
}

// The position (from 1) of the primary image among the top-level images that
// heif-info lists, or none.
std::optional<int> primaryImageNumber(const QByteArray& info) {
    // The multiline option lets ^ and $ match at each line instead of only at the ends of the
    // whole output.
    static const QRegularExpression imageLine(QStringLiteral("^image: .*$"),
                                              QRegularExpression::MultilineOption);
    int number = 0;
    auto lines = imageLine.globalMatch(QString::fromUtf8(info));
    while (lines.hasNext()) {
        // Counted before the test, so numbers start at 1 like the file names: if the second image
        // line ends in ", primary", the result is 2 and "photo-2.jpg" is taken.
        ++number;
        if (lines.next().captured().trimmed().endsWith(QLatin1String(", primary")))
            return number;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<QByteArray>> PhotoConverter::toJpeg(QByteArray photo, QString extension,
                                                               QString folderPrefix) const {
    // Copied before the first wait, as the frame otherwise holds only `this` and the converter may
    // be gone when the program ends.
    const PhotoConverter self = *this;
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(folderPrefix + QLatin1String("XXXXXX")));
    if (!folder.isValid())
        throw PlatformError(folder.errorString());
    const QString source = folder.filePath(QLatin1String("source.") + extension);
    const QString jpeg = folder.filePath(jpegName);
    {
        // The inner block closes the file before the converter opens it; the flush brings write
        // errors to light here.
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(photo) != photo.size() || !file.flush())
            throw PlatformError(file.errorString());
    }
    photo.clear();

    const QStringList conversionArguments{source, jpeg};
    const ProgramRun conversion = co_await runProgram(self.convertProgram, conversionArguments);
    if (!conversion.succeeded)
        co_return std::nullopt;
    // A missing "photo.jpg" is a failure unless "photo-1.jpg" shows that the source held several
    // images.
    if (!QFile::exists(jpeg)) {
        if (!QFile::exists(folder.filePath(firstOfSeveralName)))
            co_return std::nullopt;
        const QStringList infoArguments{source};
        const ProgramRun info = co_await runProgram(self.infoProgram, infoArguments);
        const std::optional<int> primary = info.succeeded ? primaryImageNumber(info.output) : std::nullopt;
        if (!primary ||
            !QFile::rename(folder.filePath(severalImagesName(*primary)), jpeg))
            co_return std::nullopt;
    }
    co_return co_await readMediaFile(jpeg);
}
