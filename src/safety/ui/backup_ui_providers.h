#pragma once

#include "platform/folder_picker.h"
#include "platform/open_file_picker.h"
#include "shared/providers/provider.h"

namespace tarsin {

// Where manual and automatic backups go; tests answer it in advance.
extern const Provider<FolderPicker> backupFolderPickerProvider;
// The backup archive or database file to restore from.
extern const Provider<OpenFilePicker> backupFilePickerProvider;

} // namespace tarsin
