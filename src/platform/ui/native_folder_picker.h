#pragma once

#include "platform/folder_picker.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

// The folder dialog of the platform (QFileDialog with the native dialog where there is one).
class NativeFolderPicker final : public FolderPicker
{
public:
    explicit NativeFolderPicker(QWidget *parent = nullptr);

    QCoro::Task<std::optional<QString>> pickFolder(const QString &confirmButtonText) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tarsin
