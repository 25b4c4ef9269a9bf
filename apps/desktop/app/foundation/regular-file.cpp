#include "foundation/regular-file.h"

#include "foundation/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failWriting(const QString& path, int errorNumber) {
    throw PlatformError(QStringLiteral("Cannot write %1: %2.").arg(path, systemReason(errorNumber)));
}

// Closes a descriptor, and removes its file unless it was kept.
class NewFile {
  public:
    NewFile(int descriptor, QByteArray path) : m_descriptor(descriptor), m_path(std::move(path)) {}
    ~NewFile() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_kept)
            ::unlink(m_path.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int descriptor() const { return m_descriptor; }
    const QByteArray& path() const { return m_path; }
    // Closes the descriptor; the error number of a failed close, or 0.
    int close() {
        const int result = ::close(m_descriptor);
        m_descriptor = -1;
        return result == 0 ? 0 : errno;
    }
    void keep() { m_kept = true; }

  private:
    int m_descriptor;
    QByteArray m_path;
    bool m_kept = false;
};

// A new file beside `target`, hidden and named so that no reader takes it for the target.
NewFile newFileBeside(const QString& target) {
    const QFileInfo info(target);
    for (int attempt = 0;; ++attempt) {
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(QDir(info.path()).filePath(name));
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0)
            return NewFile(descriptor, path);
        if (errno != EEXIST || attempt == 8)
            failWriting(target, errno);
    }
}

} // namespace

QString systemReason(int errorNumber) {
    return qt_error_string(errorNumber);
}

bool isRegularFile(const QString& path) {
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISREG(entry.st_mode);
}

std::unique_ptr<QFile> openRegularFile(const QString& path) {
    if (!isRegularFile(path))
        return nullptr;
    // Between the look and the open the entry may change: O_NOFOLLOW refuses a link at the name, O_NONBLOCK keeps a FIFO from holding
    // the open; what opens is then checked to be a regular file.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == ENOTDIR)
            return nullptr;
        throw PlatformError(QStringLiteral("Cannot read %1: %2.").arg(path, systemReason(errno)));
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw PlatformError(QStringLiteral("Cannot read %1: %2.").arg(path, file->errorString()));
    }
    return file;
}

void makeFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (QFileInfo(clean).isDir())
        return;
    const QByteArray path = QFile::encodeName(clean);
    if (::mkdir(path.constData(), 0777) == 0)
        return;
    int error = errno;
    const QString parent = QFileInfo(clean).path();
    if (error == ENOENT && parent != clean) {
        makeFolder(parent);
        if (::mkdir(path.constData(), 0777) == 0)
            return;
        error = errno;
    }
    if (error == EEXIST && QFileInfo(clean).isDir())
        return; // made meanwhile by another
    throw PlatformError(QStringLiteral("Cannot create the folder %1: %2.").arg(clean, systemReason(error)));
}

void replaceFile(const QString& path, QByteArrayView bytes) {
    NewFile file = newFileBeside(path);
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.descriptor(), data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWriting(path, errno);
        }
        data += written;
        left -= written;
    }
    if (::fsync(file.descriptor()) != 0)
        failWriting(path, errno);
    if (const int closed = file.close(); closed != 0)
        failWriting(path, closed);

    // A folder of that name is not removed: the rename fails ("Is a directory").
    if (::rename(file.path().constData(), QFile::encodeName(path).constData()) != 0)
        failWriting(path, errno);
    file.keep();
}
