#pragma once

#include "printing/invoice_document.h"
#include "printing/invoice_print_options.h"
#include "printing/invoice_share_service.h"

#include <QCoro/QCoroTask>
#include <QToolButton>

namespace tarsin {

class ProviderContainer;

// The share icon of the invoice view: WhatsApp, a copied message or an e-mail with the PDF
// of the preview's page format (in the company's theme and one copy).
class InvoiceShareButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceShareButton)

public:
    InvoiceShareButton(ProviderContainer &container, InvoiceDocument document,
                       InvoicePrintFormat format, QWidget *parent = nullptr);

    QCoro::Task<> runShareAction(ShareAction action);

private:
    ProviderContainer &m_container;
    InvoiceDocument m_document;
    InvoicePrintFormat m_format;
};

} // namespace tarsin
