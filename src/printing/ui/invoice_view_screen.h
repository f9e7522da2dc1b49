#pragma once

#include "printing/invoice_document.h"
#include "printing/invoice_preview_state.h"
#include "printing/ui/pdf_preview_pane.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace tarsin {

class AppDialog;
class ProviderContainer;
template <class T> class ProviderWatch;

// One saved invoice exactly as it prints, with the page format, theme, accent and copies
// of this preview (never stored), printing, saving and the share menu.
class InvoiceViewScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceViewScreen)

public:
    InvoiceViewScreen(ProviderContainer &container, qint64 invoiceId, std::function<void()> back,
                      QWidget *parent = nullptr);
    ~InvoiceViewScreen() override;

    PdfPreviewPane *previewPane() const { return m_frame.pane; }
    const InvoicePreviewState &previewState() const { return m_state; }
    // The open print options sheet, if any.
    AppDialog *optionsSheet() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool keepsOptionsInSheet() const;
    void render();
    void renderActions(const InvoiceDocument &document);
    void renderSheetRows();
    void optionsPicked();
    QCoro::Task<> openOptionsSheet();

    ProviderContainer &m_container;
    qint64 m_invoiceId;
    ProviderWatch<std::optional<InvoiceDocument>> *m_watch;
    InvoicePreviewState m_state;
    PreviewPageFrame m_frame;
    QPointer<AppDialog> m_sheet;
    QWidget *m_sheetRows = nullptr;
    bool m_compact = false;
};

} // namespace tarsin
