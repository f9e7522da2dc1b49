/*
 * Defines how the print service and the save dialog are created; users of the providers see the
 * interfaces, and the concrete classes are named here alone.
 */
#include "printing/ui/printing_ui_providers.h"

#include "platform/ui/native_save_file_picker.h"

namespace tarsin {

const Provider<PdfPrintService>
    pdfPrintServiceProvider(QStringLiteral("pdfPrintServiceProvider"), [](ProviderContainer &) {
        return std::make_unique<DialogPdfPrintService>();
    });

const Provider<SaveFilePicker>
    saveFilePickerProvider(QStringLiteral("saveFilePickerProvider"), [](ProviderContainer &) {
        return std::make_unique<NativeSaveFilePicker>();
    });

} // namespace tarsin
