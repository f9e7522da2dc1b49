#pragma once

#include "platform/open_file_picker.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

// The open-file dialog of the platform (QFileDialog with the native dialog where there is one).
class NativeOpenFilePicker final : public OpenFilePicker
{
public:
    explicit NativeOpenFilePicker(QWidget *parent = nullptr);

    QCoro::Task<std::optional<QString>> pickFile(const FileTypeGroup &types) override;

    // "Images (*.jpg *.jpeg *.png)"
    static QString nameFilter(const FileTypeGroup &types);

private:
    QPointer<QWidget> m_parent;
};

} // namespace tarsin
