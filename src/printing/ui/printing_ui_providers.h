#pragma once

#include "platform/save_file_picker.h"
#include "printing/ui/pdf_print_service.h"
#include "shared/providers/provider.h"

namespace tarsin {

// The print dialog and the save dialog of the previews; tests override both.
extern const Provider<PdfPrintService> pdfPrintServiceProvider;
extern const Provider<SaveFilePicker> saveFilePickerProvider;

} // namespace tarsin
