#pragma once

#include "platform/open_file_picker.h"

#include <memory>

namespace tarsin {

// The photo chooser of the item editor: the platform's open-file dialog offering images only.
class ItemImagePicker final
{
public:
    explicit ItemImagePicker(OpenFilePicker &files);
    explicit ItemImagePicker(std::unique_ptr<OpenFilePicker> files);

    QCoro::Task<std::optional<QString>> pickImage();

    // "Images": jpg, jpeg, png.
    static FileTypeGroup imageTypes();

private:
    std::unique_ptr<OpenFilePicker> m_owned;
    OpenFilePicker &m_files;
};

} // namespace tarsin
