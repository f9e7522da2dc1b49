/*
 * Asks where to save a file and gives back the chosen path, or none on cancel. The remembered
 * folder goes by the label of the type group, the same key the open dialog uses.
 */
#include "platform/ui/native_save_file_picker.h"

#include "platform/last_folders.h"
#include "platform/ui/native_open_file_picker.h"

#include <QDir>
#include <QFileDialog>

namespace tarsin {

NativeSaveFilePicker::NativeSaveFilePicker(QWidget *parent)
    : m_parent(parent)
{
}

QCoro::Task<std::optional<QString>> NativeSaveFilePicker::pickSaveFile(const QString &suggestedName,
                                                                       const FileTypeGroup &types)
{
    const QString folder = lastFolders::startFolder(types.label, types.startFolder);
    // Folder and suggested name go in as one path, which sets both in the dialog.
    const QString path =
        QFileDialog::getSaveFileName(m_parent, QString(), QDir(folder).filePath(suggestedName),
                                     NativeOpenFilePicker::nameFilter(types));
    if (path.isEmpty())
        co_return std::nullopt;
    // Losing the memory of the folder costs nothing but one more click next time.
    lastFolders::remember(types.label, path);
    co_return path;
}

} // namespace tarsin
