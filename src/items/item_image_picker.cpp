/*
 * Asks the platform's file picker for one JPEG or PNG file and hands its answer back unchanged.
 */
#include "items/item_image_picker.h"

namespace tarsin {

ItemImagePicker::ItemImagePicker(OpenFilePicker &files)
    : m_files(files)
{
}

// m_owned is declared before m_files, so it holds the picker when the reference binds.
ItemImagePicker::ItemImagePicker(std::unique_ptr<OpenFilePicker> files)
    : m_owned(std::move(files))
    , m_files(*m_owned)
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
