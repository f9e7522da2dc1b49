#pragma once

#include "platform/open_file_picker.h"

namespace tarsin {

// The photo chooser of the item editor: the platform's open-file dialog offering images only.
class ItemImagePicker final
{
public:
    explicit ItemImagePicker(OpenFilePicker &files);

    QCoro::Task<std::optional<QString>> pickImage();

    // "Images": jpg, jpeg, png.
    static FileTypeGroup imageTypes();

private:
    OpenFilePicker &m_files;
};

} // namespace tarsin
