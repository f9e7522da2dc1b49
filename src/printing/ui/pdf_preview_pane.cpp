/*
 * Turns a PDF build into pages on screen and lets the user print or save the bytes behind them. A
 * page makes a PreviewPageFrame, clears it, then shows either a message or a PDF; the latter wraps
 * the build with the invoice fonts and passes it to the pane. The pane starts a build only for a
 * new key and numbers each one, so that a late result can be told from the current one. The
 * actions are enabled only while a loaded document is on show.
 */
#include "printing/ui/pdf_preview_pane.h"

#include "printing/invoice_fonts.h"
#include "printing/printing_providers.h"
#include "printing/ui/printing_ui_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// As this is a coroutine, the rethrown error is stored in its task and comes out where runBuild
// awaits it, so a font failure is shown like any failed build. `build` is taken by value to live
// as long as the wait.
QCoro::Task<QByteArray>
buildWithFonts(const InvoiceFonts *fonts, std::exception_ptr fontsError,
               std::function<QCoro::Task<QByteArray>(const InvoiceFonts *)> build)
{
    if (fontsError)
        std::rethrow_exception(fontsError);
    co_return co_await build(fonts);
}

} // namespace

PdfPreviewPane::PdfPreviewPane(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("pdfPreviewPane"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 0);
    actions->addStretch();
    const QColor iconColour = appThemeOf(palette()).scheme.primary;
    m_save = makeButton(QStringLiteral("Save PDF"), ButtonVariant::Outlined, this,
                        QStringLiteral("previewSave"));
    m_save->setIcon(appIcon(QStringLiteral("share"), iconColour));
    m_print = makeButton(QStringLiteral("Print"), ButtonVariant::Filled, this,
                         QStringLiteral("previewPrint"));
    m_print->setIcon(appIcon(QStringLiteral("print"), appThemeOf(palette()).scheme.onPrimary));
    actions->addWidget(m_save);
    actions->addWidget(m_print);
    outer->addLayout(actions);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_loading = asyncLoadingView(body);
    m_error = makeLabel(QString(), TextSlot::BodyMedium, body, QStringLiteral("previewError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_viewHolder = new QWidget(body);
    auto *centre = new QHBoxLayout(m_viewHolder);
    centre->setContentsMargins(0, 0, 0, 0);
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(m_viewHolder);
    m_view->setObjectName(QStringLiteral("previewPdfView"));
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    centre->addStretch(1);
    // The view gets nearly all the width until it reaches the maximum set in showPdf; from there
    // the two stretches share the rest and keep it centred.
    centre->addWidget(m_view, 100);
    centre->addStretch(1);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_viewHolder);
    outer->addWidget(body, 1);
    m_buffer = new QBuffer(this);

    connect(m_print, &QPushButton::clicked, this, [this] { printShown(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveShown(); });
    m_print->setEnabled(false);
    m_save->setEnabled(false);
}

// Detaches the view and closes the document while view, document and buffer all still exist; as
// children they are deleted only after this body.
PdfPreviewPane::~PdfPreviewPane()
{
    m_view->setDocument(nullptr);
    m_document->close();
}

int PdfPreviewPane::pageCount() const
{
    return m_document->pageCount();
}

void PdfPreviewPane::showPdf(const QString &key, Build build, const QString &fileName,
                             int pageWidth)
{
    // The name and width are taken over even when the key is unchanged, so a rename needs no new
    // build.
    m_fileName = fileName;
    // Room for the view's frame and scroll bar beside the page itself.
    m_view->setMaximumWidth(pageWidth + m_view->verticalScrollBar()->sizeHint().width() + 24);
    // A new pane holds an empty key, so the first key has to be non-empty to start a build. A
    // failed build keeps its key too: calling again with the same one leaves the error on show.
    if (key == m_key)
        return;
    m_key = key;
    // The view lets go of the document before it closes, and the bytes go with the old pages, so
    // pdfBytes() is empty until the new build arrives.
    m_view->setDocument(nullptr);
    m_document->close();
    m_bytes.clear();
    m_print->setEnabled(false);
    m_save->setEnabled(false);
    m_stack->setCurrentWidget(m_loading);
    runBuild(++m_generation, std::move(build));
}

QCoro::Task<> PdfPreviewPane::runBuild(quint64 generation, Build build)
{
    QPointer<PdfPreviewPane> self(this);
    m_building = true;
    QByteArray bytes;
    QString failure;
    try {
        bytes = co_await build();
    } catch (const std::exception &error) {
        failure = failureMessage(error);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    // The pane is tested first because m_generation is read through it. If build 1 finishes after
    // build 2 has started, 1 differs from 2 and the result is dropped; m_building stays true,
    // since it now speaks for build 2.
    if (!self || generation != m_generation)
        co_return;
    m_building = false;
    if (!failure.isEmpty()) {
        m_error->setText(QStringLiteral("Error: ") + failure);
        m_stack->setCurrentWidget(m_error);
        co_return;
    }
    m_bytes = bytes;
    // QBuffer refuses new data while it is open, so it is closed first. It is a member because the
    // document goes on reading from it after load returns.
    m_buffer->close();
    m_buffer->setData(m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    // A QBuffer is not sequential, so load finishes before it returns and the status can be tested
    // right here.
    if (m_document->status() != QPdfDocument::Status::Ready) {
        m_error->setText(QStringLiteral("Error: the PDF could not be shown."));
        m_stack->setCurrentWidget(m_error);
        co_return;
    }
    m_view->setDocument(m_document);
    m_stack->setCurrentWidget(m_viewHolder);
    m_print->setEnabled(true);
    m_save->setEnabled(true);
    emit pagesShown();
}

QCoro::Task<> PdfPreviewPane::printShown()
{
    QPointer<PdfPreviewPane> self(this);
    // Copies taken before the wait: a new key may clear m_bytes while the print dialog is open,
    // and the job should stay what the user saw.
    const QByteArray bytes = m_bytes;
    const QString job = m_fileName;
    PdfPrintService &service = m_container.read(pdfPrintServiceProvider);
    const std::optional<QString> failure = co_await service.printPdf(this, bytes, job);
    if (self && failure)
        showSnack(this, QStringLiteral("Could not print: ") + *failure);
}

QCoro::Task<> PdfPreviewPane::saveShown()
{
    QPointer<PdfPreviewPane> self(this);
    // Taken before the picker opens, so the saved file holds the pages shown at the click even if
    // a newer build replaces them meanwhile.
    const QByteArray bytes = m_bytes;
    SaveFilePicker &picker = m_container.read(saveFilePickerProvider);
    const FileTypeGroup types{QStringLiteral("PDF"), {QStringLiteral("pdf")}};
    const std::optional<QString> path = co_await picker.pickSaveFile(m_fileName, types);
    if (!self || !path)
        co_return;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showSnack(this, QStringLiteral("Could not save: ") + file.errorString());
        co_return;
    }
    showSnack(this, QStringLiteral("Saved ") + *path);
}

// Lays out the frame on `page`, which must not have a layout yet. `name` prefixes the object
// names: "invoice" gives "invoiceBack" and "invoiceTitle". The returned struct holds plain
// pointers to widgets and layouts owned by `page`, so it must not be used after the page is gone.
PreviewPageFrame makePreviewPageFrame(QWidget *page, ProviderContainer &container,
                                      const QString &name, const QString &title,
                                      std::function<void()> back, int actionSpacing)
{
    PreviewPageFrame frame;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout *barRow = nullptr;
    QWidget *bar = makeTopBar(page, 8, &barRow);
    barRow->addWidget(makeBackButton(bar, name + QStringLiteral("Back"), std::move(back)));
    frame.title = makeLabel(title, TextSlot::TitleLarge, bar, name + QStringLiteral("Title"));
    barRow->addWidget(frame.title, 1);
    frame.actions = new QHBoxLayout;
    frame.actions->setSpacing(actionSpacing);
    barRow->addLayout(frame.actions);
    outer->addWidget(bar);
    outer->addWidget(makeDivider(Qt::Horizontal, page));

    auto *body = new QWidget(page);
    frame.body = new QStackedLayout(body);
    frame.message = new QWidget(body);
    // This layout is what clear and showMessage reach through message->layout().
    new QVBoxLayout(frame.message);
    frame.pane = new PdfPreviewPane(container, body);
    frame.body->addWidget(frame.message);
    frame.body->addWidget(frame.pane);
    outer->addWidget(body, 1);
    return frame;
}

void PreviewPageFrame::clear() const
{
    clearLayout(actions);
    clearLayout(message->layout());
}

// Adds the view to the message area without removing what is there, so clear has to run first or
// the old message stays beside the new one.
void PreviewPageFrame::showMessage(QWidget *view) const
{
    message->layout()->addWidget(view);
    body->setCurrentWidget(message);
}

void PreviewPageFrame::showLoading() const
{
    showMessage(asyncLoadingView(message));
}

void PreviewPageFrame::showError(const QString &text) const
{
    showMessage(asyncErrorView(text, message));
}

void PreviewPageFrame::showNotFound(const QString &what, const QString &name) const
{
    QLabel *missing =
        makeLabel(what + QStringLiteral(" not found"), TextSlot::BodyLarge, message, name);
    missing->setAlignment(Qt::AlignCenter);
    showMessage(missing);
}

void PreviewPageFrame::showPdf(ProviderContainer &container, const QString &key,
                               std::function<QCoro::Task<QByteArray>(const InvoiceFonts *)> build,
                               const QString &fileName, int pageWidth) const
{
    // The fonts are read now, not when they finish loading: without a value the build gets null.
    // The pane ignores a repeated key, so fonts that arrive later take effect only if the caller's
    // key changes with them.
    const LiveValue<InvoiceFonts> &fonts = container.read(invoiceFontsProvider);
    const InvoiceFonts *loaded = fonts.value() ? &*fonts.value() : nullptr;
    const std::exception_ptr fontsError = fonts.hasError() ? fonts.error() : nullptr;
    body->setCurrentWidget(pane);
    pane->showPdf(
        key, [=] { return buildWithFonts(loaded, fontsError, build); }, fileName, pageWidth);
}

} // namespace tarsin
