#include "platform/ui/native_folder_picker.h"

#include <QFileDialog>
#include <QStandardPaths>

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
    dialog.setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog.selectedFiles().constFirst();
}

} // namespace tarsin
