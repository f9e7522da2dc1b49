#include "platform/ui/native_save_file_picker.h"

#include "platform/ui/native_open_file_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace tarsin {

NativeSaveFilePicker::NativeSaveFilePicker(QWidget *parent)
    : m_parent(parent)
{
}

QCoro::Task<std::optional<QString>> NativeSaveFilePicker::pickSaveFile(const QString &suggestedName,
                                                                       const FileTypeGroup &types)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString path =
        QFileDialog::getSaveFileName(m_parent, QString(), QDir(documents).filePath(suggestedName),
                                     NativeOpenFilePicker::nameFilter(types));
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace tarsin
