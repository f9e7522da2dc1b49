#pragma once

#include "invoicing/pre_sale_doc_type.h"
#include "printing/invoice_print_options.h"
#include "printing/ui/pdf_preview_pane.h"

#include <QWidget>

#include <functional>

namespace tarsin {

class ProviderContainer;
class ProviderWatchBase;

// A pre-sale document printed through the invoice layouts, on A4 to start with whatever the
// company's default; a delivery challan starts with its amounts hidden.
class DocumentPreviewScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentPreviewScreen)

public:
    DocumentPreviewScreen(ProviderContainer &container, qint64 documentId,
                          std::function<void()> back, QWidget *parent = nullptr);

    PdfPreviewPane *previewPane() const { return m_frame.pane; }

private:
    void render();

    ProviderContainer &m_container;
    qint64 m_documentId;
    ProviderWatchBase *m_document;
    ProviderWatchBase *m_company;
    InvoicePrintFormat m_format = InvoicePrintFormat::A4;
    bool m_showAmounts = false;
    PreviewPageFrame m_frame;
};

} // namespace tarsin
