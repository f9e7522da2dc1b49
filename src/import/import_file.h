#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarsin {

// What the import takes from the chosen file: its bytes, read only from a regular file and
// never more than the import's limit, so a link to a device, a named pipe or an endless file
// cannot block the screen or fill the memory.
struct ImportFileBytes
{
    QByteArray bytes;
    bool isTooLarge = false; // more than `limit` bytes: reading stopped there
};

// Throws UserFacingError when the path is not a regular file (after following links) or cannot
// be opened or read; reads at most limit + 1 bytes.
ImportFileBytes readImportFile(const QString &path, qsizetype limit);

// Where strict UTF-8 decoding of `bytes` first fails: line and column (from 1, the column
// counted in characters) and the offending byte; nothing for valid UTF-8.
struct Utf8Fault
{
    int line = 0;
    int column = 0;
    unsigned char byte = 0;
};
std::optional<Utf8Fault> firstUtf8Fault(const QByteArray &bytes);

} // namespace tarsin
