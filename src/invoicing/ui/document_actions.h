#pragma once

#include "invoicing/pre_sale_doc_type.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>

class QWidget;

namespace tarsin {

class ProviderContainer;

enum class DocumentActionOutcome { Done, Declined, Gone, Failed };

// Deleting a document from its list or page: a document dated in a closed year is refused at
// once, else the passcode guard, the question (`title`), then the store. A closed year and a
// document already gone are said in a snack bar.
QCoro::Task<DocumentActionOutcome> deleteDocumentWithConfirm(QWidget *screen,
                                                             ProviderContainer &container,
                                                             std::int64_t id, QString title,
                                                             std::int64_t docDate);

// Converting an open document into its bill, asking first when `ask` (the list does, the
// page does not). On success: "Converted to invoice" / "… purchase bill" and the new bill's
// page. A refusal of the store (converted already, gone) is said as it stands.
QCoro::Task<DocumentActionOutcome> convertDocumentFlow(QWidget *screen,
                                                       ProviderContainer &container,
                                                       PreSaleDocType type, std::int64_t id,
                                                       QString number, bool ask);

// "This document no longer exists."
QString documentGoneText();

} // namespace tarsin
