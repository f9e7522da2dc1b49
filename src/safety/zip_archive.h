#pragma once

#include <QString>
#include <QStringList>

#include <functional>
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

// A ZIP archive opened for reading with its consistency checked. Throws FileOperationError
// when the file cannot be read as a ZIP.
class ZipReader final
{
public:
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Entry names in archive order; directory entries end with "/".
    const QStringList &entryNames() const { return m_names; }
    // Writes the entry's bytes to a new file; the checksum is tested on the way. Throws
    // FileOperationError and removes the partial file.
    void extract(int index, const QString &targetFile) const;

private:
    ::zip *m_zip = nullptr;
    QStringList m_names;
};

} // namespace tarsin
