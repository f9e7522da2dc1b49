#include "invoicing/ui/print_preview_call.h"

namespace tarsin {

void openPrintPreview(QWidget *, ProviderContainer &, PrintSubject, std::int64_t) {}

} // namespace tarsin
