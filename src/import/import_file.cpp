/*
 * Reads a chosen file into memory under a byte limit, and separately finds the first place where a
 * byte array stops being valid UTF-8. The reader refuses folders, pipes and devices and reports
 * failures by throwing, with the file's name in the message. A file over the limit is not an
 * exception: it comes back flagged and with its bytes emptied. The two halves share no state, so
 * the UTF-8 check can run on bytes from anywhere.
 */
#include "import/import_file.h"

#include "shared/user_facing_error.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarsin {

namespace {

QString quotedName(const QString &path)
{
    return QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D");
}

[[noreturn]] void refuseKind(const QString &path, const QString &kind)
{
    throw UserFacingError(quotedName(path) + QStringLiteral(" is ") + kind +
                          QStringLiteral(", not a file. Choose a CSV file saved on a disk."));
}

#ifndef Q_OS_WIN
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    // The caller has already ruled out regular files, so what is left after the tests above is
    // called a device.
    return QStringLiteral("a device");
}

// Closes the descriptor on every path.
struct Descriptor
{
    // Negative when open failed; the destructor then has nothing to close.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
#endif

} // namespace

ImportFileBytes readImportFile(const QString &path, qsizetype limit)
{
    ImportFileBytes result;
#ifndef Q_OS_WIN
    // Opened without waiting (a named pipe would block until a writer came), then judged by
    // what was opened, so a link swapped after a check cannot slip a device in.
    const QByteArray native = QFile::encodeName(path);
    const Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        throw UserFacingError(quotedName(path) + QStringLiteral(" could not be opened: ") +
                              QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    if (::fstat(file.fd, &info) != 0)
        throw UserFacingError(quotedName(path) + QStringLiteral(" could not be read: ") +
                              QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        refuseKind(path, kindOf(info.st_mode));
    // Bounded by what is read, not by the size the file claims: one byte past the limit says
    // enough.
    result.bytes.resize(limit + 1);
    qsizetype filled = 0;
    // A read may return fewer bytes than asked for, so it repeats until the buffer is full or the
    // file ends. With a limit of 10 the buffer holds 11 bytes: 11 filled means too large, 10 or
    // fewer is the whole file.
    while (filled < limit + 1) {
        const ssize_t got =
            ::read(file.fd, result.bytes.data() + filled, std::size_t(limit + 1 - filled));
        // A signal interrupted the call before any data came; this is not a failure of the file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw UserFacingError(quotedName(path) + QStringLiteral(" could not be read: ") +
                                  QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0)
            break;
        filled += got;
    }
    // Cuts off the unfilled tail, so that the size tested below is the number of bytes read.
    result.bytes.truncate(filled);
#else
    const QFileInfo info(path);
    // A missing file passes this test and gets its message from the failed open instead of being
    // called a device.
    if (info.exists() && !info.isFile())
        refuseKind(path, info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a device"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserFacingError(quotedName(path) + QStringLiteral(" could not be opened: ") +
                              file.errorString());
    result.bytes = file.read(limit + 1);
#endif
    // A file of exactly `limit` bytes is accepted. The part already read of a larger one is
    // dropped, so nobody parses half a file.
    if (result.bytes.size() > limit) {
        result.isTooLarge = true;
        result.bytes.clear();
    }
    return result;
}

std::optional<Utf8Fault> firstUtf8Fault(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    int line = 1;
    int column = 1;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        // Stays 0 for bytes that cannot start a sequence: 80 to C1 and F5 to FF.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0; // no overlong forms
            else if (lead == 0xED)
                high = 0x9F; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        }
        // A sequence cut off by the end of the data is a fault too. Testing this first keeps the
        // loop below inside the array.
        if (length == 0 || i + length > size)
            return Utf8Fault{line, column, lead};
        for (int k = 1; k < length; ++k) {
            const unsigned char next = data[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max)
                return Utf8Fault{line, column, lead};
        }
        // A CR before an LF changes nothing and the LF ends the line, so CRLF counts once; a lone
        // CR ends a line itself.
        if (lead == '\n' || (lead == '\r' && (i + 1 >= size || data[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (lead != '\r') {
            // Characters past U+FFFF are one character to the reader, two UTF-16 units.
            ++column;
        }
        i += length;
    }
    return std::nullopt;
}

} // namespace tarsin
