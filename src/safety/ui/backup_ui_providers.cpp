/*
 * Supplies the native folder and file pickers through providers typed by their interfaces, so the
 * sections using them do not depend on the native classes.
 */
#include "safety/ui/backup_ui_providers.h"

#include "platform/ui/native_folder_picker.h"
#include "platform/ui/native_open_file_picker.h"

namespace tarsin {

const Provider<FolderPicker> backupFolderPickerProvider(
    QStringLiteral("backupFolderPickerProvider"),
    [](ProviderContainer &) { return std::make_unique<NativeFolderPicker>(); });

const Provider<OpenFilePicker>
    backupFilePickerProvider(QStringLiteral("backupFilePickerProvider"), [](ProviderContainer &) {
        return std::make_unique<NativeOpenFilePicker>();
    });

} // namespace tarsin
