/*
 * Implements the report outputs declared in the header on plain file descriptors. openReportOutput
 * inspects the name and picks a ReplacingFile for a regular or missing file, or a DeviceFile for a
 * character, block, pipe or socket node. Both share FileBase, whose writeData passes data straight
 * to the descriptor (the device is opened unbuffered) and records the errno of a failed write.
 * commit turns a recorded error into a raise; discard closes without raising; each destructor
 * calls discard, so an output dropped without commit leaves nothing behind.
 */
#include "report/ReportOutput.h"

#include "base/ModuleConstants.h"
#include "base/ModuleError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void raiseAccess(const QString &path, const QString &why)
{
    throw ModuleError(75, ClassNamePrefix,
                      u"Path/File access error: %1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(path), why));
}

[[noreturn]] void raiseDevice(const QString &path, const QString &why)
{
    throw ModuleError(57, ClassNamePrefix,
                      u"Device I/O error: writing %1 failed: %2"_s.arg(QDir::toNativeSeparators(path), why));
}

// Writes all of data to fd, as many calls as it takes; false with errno set on failure.
bool writeAll(int fd, const char *data, qint64 size)
{
    // Loops because write may accept only part of the data; each pass moves data and size past
    // what was taken.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            // A write interrupted by a signal is retried instead of failing the report.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that accepts nothing would loop forever, so it is reported as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

class FileBase : public ReportOutput {
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_fd < 0)
            return -1;
        if (!writeAll(m_fd, data, size)) {
            // Kept so that commit raises it even when the caller ignored the failed write's return
            // value.
            m_error = errno;
            setErrorString(systemError(m_error));
            return -1;
        }
        return size;
    }
    bool isSequential() const override { return true; }
    int m_fd = -1;
    int m_error = 0;
};

// A file: a temporary file beside it, renamed over it when complete.
class ReplacingFile final : public FileBase {
public:
    explicit ReplacingFile(const QString &path) : m_path(path)
    {
        const QFileInfo info(path);
        // The temporary name is hidden behind a leading dot and lies in the target's own folder,
        // so the later rename stays on one file system and swaps the name in one step.
        QByteArray pattern = QFile::encodeName(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC); // new name, mode 0600, never a link
        if (m_fd < 0)
            raiseAccess(path, systemError(errno));
        // mkostemp has replaced the Xs in place, so pattern now holds the real temporary name for
        // rename and unlink.
        m_temporary = pattern;
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~ReplacingFile() override { discard(); }

    void commit() override
    {
        if (m_fd < 0)
            raiseAccess(m_path, u"the report was given up"_s);
        if (m_error != 0) {
            const int error = m_error;
            discard();
            raiseDevice(m_path, systemError(error));
        }
        // fsync before close, so a full disk or I/O error surfaces here rather than after the
        // rename has put an incomplete file under the name.
        if (::fsync(m_fd) != 0 || ::close(m_fd) != 0) {
            const int error = errno;
            // The descriptor is marked closed before discard, which would otherwise try to close
            // it a second time.
            m_fd = -1;
            discard();
            raiseDevice(m_path, systemError(error));
        }
        m_fd = -1;
        if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0) {
            const int error = errno;
            discard();
            raiseAccess(m_path, systemError(error));
        }
        // Cleared so that the destructor's discard does not unlink the name, which is now the
        // report itself.
        m_temporary.clear();
        QIODevice::close();
    }

    void discard() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
        m_temporary.clear();
        if (isOpen())
            QIODevice::close();
    }

    QString destination() const override { return QDir::toNativeSeparators(m_path); }

private:
    QString m_path;
    QByteArray m_temporary;
};

// A device: written in place, its close checked.
class DeviceFile final : public FileBase {
public:
    explicit DeviceFile(const QString &path) : m_path(path)
    {
        // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal;
        // without O_CREAT the device must already exist.
        m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            raiseAccess(path, systemError(errno));
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    ~DeviceFile() override { discard(); }

    void commit() override
    {
        if (m_fd < 0)
            raiseAccess(m_path, u"the report was given up"_s);
        const int written = m_error;
        // Closed whatever happened before; in the message a write error takes precedence over a
        // close error.
        const int closed = ::close(m_fd) == 0 ? 0 : errno;
        m_fd = -1;
        QIODevice::close();
        if (written != 0 || closed != 0)
            raiseDevice(m_path, systemError(written != 0 ? written : closed));
    }

    void discard() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (isOpen())
            QIODevice::close();
    }

    QString destination() const override { return QDir::toNativeSeparators(m_path); }

private:
    QString m_path;
};

} // namespace

std::unique_ptr<ReportOutput> openReportOutput(const QString &path, LinkAtName links)
{
    if (path.isEmpty())
        raiseAccess(path, u"no file or device is named"_s);
    QString target = path;
    struct stat st {};
    // Resolved only with Follow and only when the name itself is a link; with Replace the link
    // stays the target, and ReplacingFile's rename replaces the link, not what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode) && links == LinkAtName::Follow) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        // A dangling link has no canonical path, so the link's own name is kept.
        if (!resolved.isEmpty())
            target = resolved;
        if (::stat(QFile::encodeName(target).constData(), &st) != 0)
            st = {};
    }
    const bool exists = ::lstat(QFile::encodeName(target).constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        raiseAccess(target, u"it is a folder"_s);
    // Special files cannot be renamed over, so they are written in place.
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISBLK(st.st_mode)))
        return std::make_unique<DeviceFile>(target);
    // Also taken for a name that does not exist yet.
    return std::make_unique<ReplacingFile>(target);
}

} // namespace dmgclr
