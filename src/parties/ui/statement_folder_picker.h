#pragma once

#include "platform/folder_picker.h"
#include "shared/providers/provider.h"

namespace tarsin {

// Where the statement pages ask for the folder of a CSV file; tests pre-answer it.
extern const Provider<FolderPicker> statementFolderPickerProvider;

} // namespace tarsin
