/*
 * Registers the factory that builds the photo chooser and hands it sole ownership of a native
 * open-file picker.
 */
#include "items/ui/item_image_picker_provider.h"

#include "platform/ui/native_open_file_picker.h"

namespace tarsin {

const Provider<ItemImagePicker>
    itemImagePickerProvider(QStringLiteral("itemImagePickerProvider"), [](ProviderContainer &) {
        return std::make_unique<ItemImagePicker>(std::make_unique<NativeOpenFilePicker>());
    });

} // namespace tarsin
