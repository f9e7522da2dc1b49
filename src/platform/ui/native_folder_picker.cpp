#include "platform/ui/native_folder_picker.h"

#include "platform/last_folders.h"

#include <QFileDialog>

namespace tarsin {

NativeFolderPicker::NativeFolderPicker(QWidget *parent)
    : m_parent(parent)
{
}

QCoro::Task<std::optional<QString>> NativeFolderPicker::pickFolder(const QString &confirmButtonText)
{
    QFileDialog dialog(m_parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, confirmButtonText);
    // Each kind of folder (its button says which) starts where it was last picked.
    const QString kind = QStringLiteral("folder: ") + confirmButtonText;
    dialog.setDirectory(lastFolders::startFolder(kind));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        co_return std::nullopt;
    const QString folder = dialog.selectedFiles().constFirst();
    // Losing the memory of the folder costs nothing but one more click next time.
    lastFolders::remember(kind, folder);
    co_return folder;
}

} // namespace tarsin
