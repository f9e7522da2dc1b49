#pragma once

#include <cstdint>

class QWidget;

namespace tarsin {

class ProviderContainer;

// What a Print or Preview button of a list or page prints.
enum class PrintSubject { Bill, Document };

// The one place where the list and detail pages open the print preview. Printing is not
// built yet, so for now it opens nothing; wiring the preview in is a change of this function.
void openPrintPreview(QWidget *from, ProviderContainer &container, PrintSubject subject,
                      std::int64_t id);

} // namespace tarsin
