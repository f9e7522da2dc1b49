#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace tarsin {

// The file operations whose failure matters to the callers, so tests can make each fail.
enum class FileOp {
    Rename,
    Copy,
    Remove,
    RemoveRecursively,
};

// A file or folder operation that did not complete; the message names the operation and paths.
class FileOperationError final : public std::runtime_error
{
public:
    explicit FileOperationError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Returns true when the operation on that path (the source of a rename or copy) must fail.
using FileOpFaultHook = std::function<bool(FileOp op, const QString &path)>;

// Tests install a hook to fail chosen operations (CI runs as root, so permissions cannot);
// an empty function removes it.
void setFileOpFaultHook(FileOpFaultHook hook);

namespace fileOps {

// Each returns whether it succeeded; none throws.

// Moves a file or folder without ever copying it; fails when the destination exists.
bool rename(const QString &from, const QString &to);

// Moves a file in place of the destination in one step (replacing it when it exists), so the
// destination is at every moment the old file or the new one; within one folder only.
bool replace(const QString &from, const QString &to);

// Copies a file; fails when the destination exists.
bool copy(const QString &from, const QString &to);

// Removes a file, or a symbolic link itself (whatever it points to).
bool remove(const QString &path);

// Removes a folder with its contents, or a lone file; a symbolic link is removed as a link,
// never followed. A path that does not exist counts as removed.
bool removeRecursively(const QString &path);

} // namespace fileOps

} // namespace tarsin
