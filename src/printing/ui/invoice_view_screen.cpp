/*
 * Shows one invoice as a PDF preview with print options that apply to this view. The options live
 * in m_state, which outlasts the widgets: render() tears down and rebuilds the action row, the
 * rows of an open options sheet and the preview from it. Loaded data, a pick and a change of
 * window size class all lead back to render(). In an expanded window the option lists sit in the
 * action row; otherwise a button opens them in a sheet.
 */
#include "printing/ui/invoice_view_screen.h"

#include "printing/invoice_fonts.h"
#include "printing/invoice_pdf.h"
#include "printing/pdf_build_job.h"
#include "printing/printing_providers.h"
#include "printing/share_links.h"
#include "printing/ui/invoice_print_options_view.h"
#include "printing/ui/invoice_share_button.h"
#include "printing/ui/pdf_preview_pane.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// The arguments are taken by value so that they live in the coroutine's frame while it waits, and
// the build lambda copies them again for itself. The fonts are the exception: only the pointer is
// copied, so they must stay alive until the build is done.
QCoro::Task<QByteArray> invoicePreviewPdf(InvoiceDocument document, const InvoiceFonts *fonts,
                                          InvoicePrintFormat format, InvoiceTheme theme,
                                          std::optional<QString> accent, int copies)
{
    QFuture<QByteArray> build = runPdfBuild(
        [=] { return buildInvoicePdfCopies(document, fonts, format, theme, accent, copies); });
    // Awaiting the future suspends this coroutine instead of blocking the event loop during the
    // build.
    co_return co_await build;
}

} // namespace

InvoiceViewScreen::InvoiceViewScreen(ProviderContainer &container, qint64 invoiceId,
                                     std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_invoiceId(invoiceId)
{
    setObjectName(QStringLiteral("invoiceViewScreen"));
    m_frame = makePreviewPageFrame(this, container, QStringLiteral("invoiceView"),
                                   QStringLiteral("Invoice"), std::move(back), 0);

    // A fresh read: the bill may have been paid or edited since it was last shown.
    m_container.invalidate(invoiceDocumentProvider(invoiceId));
    m_watch = new ProviderWatch<std::optional<InvoiceDocument>>(
        m_container, invoiceDocumentProvider(invoiceId), this);
    connect(m_watch, &ProviderWatchBase::changed, this, [this] { render(); });
    // Draws the state the watch has now; later changes arrive through the signal.
    render();
}

InvoiceViewScreen::~InvoiceViewScreen()
{
    // The sheet is parented to the window given to its builder, not to this screen, and its lists
    // refer to m_state. Closing it here also ends the wait in openOptionsSheet().
    if (m_sheet)
        m_sheet->reject();
}

AppDialog *InvoiceViewScreen::optionsSheet() const
{
    return m_sheet;
}

void InvoiceViewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the size class crosses the limit. Going from narrow to expanded,
    // m_compact is true and the new answer false, so render() runs and stores false; further
    // resizing within the expanded class then changes nothing.
    if (keepsOptionsInSheet() != m_compact)
        render();
}

bool InvoiceViewScreen::keepsOptionsInSheet() const
{
    // Four boxes and the share button beside Back and the title need an expanded window; in
    // a narrower one they would widen it.
    return windowSizeClassOf(this) != WindowSizeClass::Expanded;
}

void InvoiceViewScreen::render()
{
    // Set before anything else, since renderActions() picks its layout by it and resizeEvent()
    // compares against it, even when render() stops early below.
    m_compact = keepsOptionsInSheet();
    m_frame.clear();
    if (m_watch->hasError()) {
        m_frame.showError(m_watch->errorText());
        return;
    }
    // A null pointer means still loading; an empty optional means the invoice was not found.
    const std::optional<InvoiceDocument> *loaded = m_watch->value();
    if (!loaded) {
        m_frame.showLoading();
        return;
    }
    if (!*loaded) {
        m_frame.showNotFound(QStringLiteral("Invoice"), QStringLiteral("invoiceNotFound"));
        return;
    }
    const InvoiceDocument &document = **loaded;
    renderActions(document);
    renderSheetRows();

    const CompanyProfileData &company = document.company;
    const InvoicePrintFormat format = m_state.effectiveFormat(company);
    const InvoiceTheme theme = m_state.effectiveTheme(company);
    const std::optional<QString> accent = m_state.effectiveAccent(company);
    const int copies = m_state.copies();
    // The builder captures by copy, and since `document` is a reference, that copies the invoice
    // itself; it can run after the watch has replaced its value. The timestamp in the key makes it
    // differ once the invoice is edited, even with the same options.
    m_frame.showPdf(
        m_container,
        m_state.previewKey(company) + QLatin1Char('|') +
            QString::number(document.invoice.updatedAt),
        [=](const InvoiceFonts *fonts) {
            return invoicePreviewPdf(document, fonts, format, theme, accent, copies);
        },
        shareFileName(document.invoice.invoiceNumber, QStringLiteral("pdf")),
        previewPageWidth(format));
}

void InvoiceViewScreen::renderActions(const InvoiceDocument &document)
{
    QWidget *bar = m_frame.actions->parentWidget();
    const CompanyProfileData &company = document.company;
    if (m_compact) {
        auto *options = new QToolButton(bar);
        options->setObjectName(QStringLiteral("printOptionsButton"));
        options->setToolTip(QStringLiteral("Print options"));
        options->setAutoRaise(true);
        options->setIcon(appIcon(QStringLiteral("tune"), appThemeOf(palette()).scheme.onSurface));
        options->setIconSize(QSize(22, 22));
        connect(options, &QToolButton::clicked, this, [this] { openOptionsSheet(); });
        m_frame.actions->addWidget(options);
    } else {
        // The callback holds a QPointer because it is queued and the screen may be destroyed
        // before it runs.
        for (const PrintOptionControl &control : makePrintOptionControls(
                 m_state, company,
                 [self = QPointer(this)] {
                     if (self)
                         self->optionsPicked();
                 },
                 bar)) {
            control.box->setProperty("bare", true);
            control.box->setToolTip(control.label);
            m_frame.actions->addWidget(control.box);
            m_frame.actions->addSpacing(12);
        }
    }
    // Created anew on each render, so that the button shares in the page format now in effect.
    // Theme, accent and copies are not passed to it.
    m_frame.actions->addWidget(
        new InvoiceShareButton(m_container, document, m_state.effectiveFormat(company), bar));
}

void InvoiceViewScreen::optionsPicked()
{
    // A full render, because one pick can affect the other lists: a thermal page format removes
    // Theme and Accent, and the copies labels depend on the format. It also refreshes the sheet's
    // rows.
    render();
}

void InvoiceViewScreen::renderSheetRows()
{
    // Called from each successful render, so a closed sheet is the normal case and simply leaves
    // nothing to do.
    if (!m_sheet || !m_sheetRows)
        return;
    const std::optional<InvoiceDocument> *loaded = m_watch->value();
    if (!loaded || !*loaded)
        return;
    QLayout *rows = m_sheetRows->layout();
    clearLayout(rows);
    // The cast holds because openOptionsSheet() gives m_sheetRows a QVBoxLayout. Clearing the
    // layout removes the heading too, so it is added again with the rows.
    auto *column = static_cast<QVBoxLayout *>(rows);
    column->addWidget(makeLabel(QStringLiteral("Print options"), TextSlot::TitleMedium, m_sheetRows,
                                QStringLiteral("printOptionsHeading")));
    column->addSpacing(12);
    for (const PrintOptionControl &control : makePrintOptionControls(
             m_state, (*loaded)->company,
             [self = QPointer(this)] {
                 if (self)
                     self->optionsPicked();
             },
             m_sheetRows)) {
        auto *row = new QWidget(m_sheetRows);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(makeLabel(control.label, TextSlot::BodyLarge, row), 1);
        line->addWidget(control.box);
        column->addWidget(row);
    }
    column->addStretch();
}

QCoro::Task<> InvoiceViewScreen::openOptionsSheet()
{
    // A second click while the sheet is open must not stack another one on top.
    if (m_sheet)
        co_return;
    QPointer<InvoiceViewScreen> self(this);
    DialogBuilder build = [this](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Print options"), window);
        dialog->setObjectName(QStringLiteral("printOptionsSheet"));
        m_sheetRows = new QWidget(dialog);
        new QVBoxLayout(m_sheetRows);
        dialog->setContent(m_sheetRows, true);
        // Both m_sheetRows and m_sheet must be set before renderSheetRows(), which returns without
        // adding rows if either is null.
        m_sheet = dialog;
        renderSheetRows();
        return dialog;
    };
    co_await showResponsiveDialog(this, std::move(build));
    // The screen can be destroyed while the sheet is open, so members are touched only if it still
    // exists. Clearing the pointer keeps later renders from filling rows of a closed sheet.
    if (self)
        m_sheetRows = nullptr;
}

} // namespace tarsin
