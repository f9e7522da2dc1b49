#include "items/item_image_picker.h"

namespace tarsin {

ItemImagePicker::ItemImagePicker(OpenFilePicker &files)
    : m_files(files)
{
}

FileTypeGroup ItemImagePicker::imageTypes()
{
    return {QStringLiteral("Images"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")}};
}

QCoro::Task<std::optional<QString>> ItemImagePicker::pickImage()
{
    co_return co_await m_files.pickFile(imageTypes());
}

} // namespace tarsin
