/*
 * Installs a process-wide hook that counts file operations by kind and lets a rule decide which
 * ones fail. The hook and the object share one State, guarded by its mutex.
 */
#include "support/file_fault_hook.h"

#include <QMutex>
#include <QRegularExpression>

#include <map>

namespace tarsin::test {

struct FileFaultHook::State
{
    QMutex mutex;
    Rule rule;
    std::map<FileOp, int> counts;
    int failures = 0;
};

FileFaultHook::FileFaultHook(Rule rule)
    : m_state(std::make_shared<State>())
{
    m_state->rule = std::move(rule);
    // The hook holds the state itself, so an operation racing the destructor stays safe.
    setFileOpFaultHook([state = m_state](FileOp op, const QString &path) {
        QMutexLocker lock(&state->mutex);
        // A new count starts at 0, so the first operation is passed as 1, and operations let
        // through count too. The rule runs under the lock, so it must not call failures() or start
        // a hooked file operation.
        const bool fail = state->rule(op, path, ++state->counts[op]);
        if (fail)
            ++state->failures;
        return fail;
    });
}

FileFaultHook::~FileFaultHook()
{
    setFileOpFaultHook({});
}

FileFaultHook::Rule FileFaultHook::nth(FileOp op, int n)
{
    return [op, n](FileOp kind, const QString &, int countOfKind) {
        return kind == op && countOfKind == n;
    };
}

FileFaultHook::Rule FileFaultHook::matching(FileOp op, const QString &pattern)
{
    return [op, re = QRegularExpression(pattern)](FileOp kind, const QString &path, int) {
        return kind == op && re.match(path).hasMatch();
    };
}

int FileFaultHook::failures() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->failures;
}

} // namespace tarsin::test
