#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tarsin {

// The platform's native folder picker, opened with no initial folder.
class FolderPicker
{
public:
    virtual ~FolderPicker() = default;

    // The chosen folder's path, or nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickFolder(const QString &confirmButtonText) = 0;
};

} // namespace tarsin
