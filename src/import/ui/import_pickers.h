#pragma once

#include "platform/folder_picker.h"
#include "platform/open_file_picker.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The import screen's file chooser and the folder chooser of its template download, over the
// platform's native dialogs (tests override both).
extern const Provider<OpenFilePicker> importFilePickerProvider;
extern const Provider<FolderPicker> importFolderPickerProvider;

} // namespace tarsin
