#pragma once

#include "printing/invoice_document.h"
#include "printing/invoice_fonts.h"
#include "printing/invoice_share_service.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"

#include <optional>

namespace tarsin {

class Clipboard;
class UrlLauncher;

// One read of an invoice's print data (none without the profile or the live invoice); it
// does not follow later writes, so a screen that needs fresh data invalidates its member.
extern const FamilyProvider<LiveValue<std::optional<InvoiceDocument>>, qint64>
    invoiceDocumentProvider;

// The embedded PDF fonts, read once per process; an error when an asset cannot be read.
extern const Provider<LiveValue<InvoiceFonts>> invoiceFontsProvider;

// The system's link handler and clipboard; tests override both with their fakes.
extern const Provider<UrlLauncher> urlLauncherProvider;
extern const Provider<Clipboard> clipboardProvider;
extern const Provider<InvoiceShareService> invoiceShareServiceProvider;

} // namespace tarsin
