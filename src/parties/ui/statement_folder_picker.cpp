/*
 * Backs the folder picker of the statement pages with NativeFolderPicker, while the provider
 * exposes only the FolderPicker type.
 */
#include "parties/ui/statement_folder_picker.h"

#include "platform/ui/native_folder_picker.h"

namespace tarsin {

const Provider<FolderPicker> statementFolderPickerProvider(
    QStringLiteral("statementFolderPickerProvider"),
    [](ProviderContainer &) { return std::make_unique<NativeFolderPicker>(); });

} // namespace tarsin
