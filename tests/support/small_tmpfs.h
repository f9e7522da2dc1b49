#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tarsin::test {

// A small file system of its own (tmpfs) at a folder, for tests of a full or read-only disk.
// Mounting needs root with the right to mount; when it cannot, isMounted() is false and
// whyNot() says why, so the test can skip with that reason. Unmounted when destroyed.
class SmallTmpfs final
{
public:
    SmallTmpfs(const QString &folder, qint64 bytes)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    options.constData()) == 0)
            m_isMounted = true;
        else
            m_whyNot = QStringLiteral("cannot mount a tmpfs here: ") +
                       QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallTmpfs()
    {
        if (m_isMounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool isMounted() const { return m_isMounted; }
    const QString &whyNot() const { return m_whyNot; }
    const QString &path() const { return m_folder; }

    // Writes a file until the disk takes no more byte: every block is then in use.
    QString fill()
    {
        const QString filler = m_folder + QStringLiteral("/filler");
        const int fd =
            ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const QByteArray chunk(64 * 1024, 'f');
        for (qsizetype size = chunk.size(); size > 0; size /= 2) {
            while (::write(fd, chunk.constData(), std::size_t(size)) == size) {
            }
        }
        ::close(fd);
        return filler;
    }

    bool remount(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags, nullptr) ==
               0;
    }

private:
    QString m_folder;
    bool m_isMounted = false;
    QString m_whyNot;
};

} // namespace tarsin::test
