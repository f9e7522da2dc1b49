#pragma once

#include "platform/file_ops.h"

#include <QString>

#include <functional>
#include <memory>

namespace tarsin::test {

// Makes chosen file operations fail while the object lives; removes its hook when destroyed.
// Only one may be installed at a time:
//     FileFaultHook faults(FileFaultHook::matching(FileOp::Rename, "-wal$"));
class FileFaultHook final
{
public:
    using Rule = std::function<bool(FileOp op, const QString &path, int countOfKind)>;

    // countOfKind is 1 for the first operation of that kind since installation, and so on.
    explicit FileFaultHook(Rule rule);
    ~FileFaultHook();
    FileFaultHook(const FileFaultHook &) = delete;
    FileFaultHook &operator=(const FileFaultHook &) = delete;

    // Fails only the nth (from 1) operation of that kind.
    static Rule nth(FileOp op, int n);
    // Fails every operation of that kind whose path matches the regular expression.
    static Rule matching(FileOp op, const QString &pattern);

    // How many operations the hook has failed.
    int failures() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tarsin::test
