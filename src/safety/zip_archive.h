#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

struct zip;

namespace tarsin {

// One file to put into an archive: its entry name and the file whose bytes it holds.
struct ZipSource
{
    QString entryName;
    QString filePath;
};

// Writes a deflated ZIP of the sources at `path` (replacing nothing: the path must be new),
// reporting progress from 0 to 1 and stopping as soon as `cancelled` says so. Throws
// FileOperationError with libzip's reason; a partly written file is removed.
void writeZipArchive(const QString &path, const std::vector<ZipSource> &sources,
                     const std::function<void(double)> &progress = {},
                     const std::function<bool()> &cancelled = {});

// The archive's own bytes are wrong (a bad checksum, a stream that does not inflate, a
// directory that does not add up): told apart from a file that cannot be written.
class ZipDamagedError final : public std::runtime_error
{
public:
    ZipDamagedError(const QString &message, QString reason)
        : std::runtime_error(message.toStdString())
        , m_reason(std::move(reason))
    {
    }
    // libzip's words for what is wrong, without the path.
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

// A ZIP archive opened for reading with its consistency checked. Throws ZipDamagedError when
// the file cannot be read as a ZIP.
class ZipReader final
{
public:
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // An entry name the archive holds more than once (such an archive does not open), if any.
    static std::optional<QString> repeatedName(const QString &path);

    // Entry names in archive order; directory entries end with "/".
    const QStringList &entryNames() const { return m_names; }
    // The sizes the archive declares for an entry, unpacked and packed.
    std::uint64_t size(int index) const;
    std::uint64_t packedSize(int index) const;
    // The entry is encrypted (with a password or a method of its own).
    bool isEncrypted(int index) const;
    // The entry's first bytes (fewer when it is shorter), read without unpacking the rest.
    QByteArray head(int index, int bytes) const;
    // Writes the entry's bytes to a new file; the checksum is tested on the way, and more
    // bytes than the declared size are refused. Throws ZipDamagedError for the archive's
    // bytes, FileOperationError for the new file's, and removes the partial file.
    void extract(int index, const QString &targetFile) const;

private:
    ::zip *m_zip = nullptr;
    QStringList m_names;
};

} // namespace tarsin
