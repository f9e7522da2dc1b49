#include "platform/ui/native_folder_picker.h"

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog.selectedFiles().front();
}

} // namespace tarsin
