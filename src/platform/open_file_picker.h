#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarsin {

// One entry of an open-file dialog's type list: "Images" with jpg, jpeg and png.
struct FileTypeGroup
{
    QString label;
    QStringList extensions; // without the point
    // Where the dialog starts when no folder of this kind was used before.
    QString startFolder = {};

    bool operator==(const FileTypeGroup &) const = default;
};

// The platform's native open-file dialog, limited to one group of file types.
class OpenFilePicker
{
public:
    virtual ~OpenFilePicker() = default;

    // The chosen file's path, or nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickFile(const FileTypeGroup &types) = 0;
};

} // namespace tarsin
