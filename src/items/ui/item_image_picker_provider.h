#pragma once

#include "items/item_image_picker.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The item editor's photo chooser over the platform's open-file dialog (tests override it).
extern const Provider<ItemImagePicker> itemImagePickerProvider;

} // namespace tarsin
