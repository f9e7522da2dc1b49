/*
 * Draws one stored document as a PDF preview, fed by two provider watches: the document with its
 * lines and the company profile. A change in either watch, or a pick in the action row, ends in
 * render(), which clears the frame and rebuilds it from the watched values, m_format and
 * m_showAmounts. It stops early on an error, while loading or when something is missing; otherwise
 * it gives the frame a builder that works on copies of the data.
 */
#include "printing/ui/document_preview_screen.h"

#include "company/company_providers.h"
#include "database/app_database_provider.h"
#include "invoicing/invoicing_providers.h"
#include "printing/document_preview_pdf.h"
#include "printing/invoice_preview_state.h"
#include "printing/pdf_build_job.h"
#include "printing/printing_providers.h"
#include "printing/share_links.h"
#include "printing/ui/pdf_preview_pane.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace tarsin {

namespace {

using DocumentWatch = ProviderWatch<std::optional<DocumentWithLines>>;
using CompanyWatch = ProviderWatch<std::optional<CompanyProfileData>>;

} // namespace

DocumentPreviewScreen::DocumentPreviewScreen(ProviderContainer &container, qint64 documentId,
                                             std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_documentId(documentId)
{
    setObjectName(QStringLiteral("documentPreviewScreen"));
    m_frame = makePreviewPageFrame(this, container, QStringLiteral("documentPreview"),
                                   QStringLiteral("Document"), std::move(back), 12);

    // Invalidated before the watch is made, so that the watch starts from a fresh read.
    m_container.invalidate(documentDetailProvider(documentId));
    m_document = new DocumentWatch(m_container, documentDetailProvider(documentId), this);
    m_company = new CompanyWatch(m_container, companyProfileProvider, this);
    connect(m_document, &ProviderWatchBase::changed, this, [this] { render(); });
    connect(m_company, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

void DocumentPreviewScreen::render()
{
    // The fields hold the base type, so these casts must name the same watch types the constructor
    // created.
    const auto &documentWatch = *static_cast<DocumentWatch *>(m_document);
    const auto &companyWatch = *static_cast<CompanyWatch *>(m_company);
    m_frame.clear();
    m_frame.title->setText(QStringLiteral("Document"));
    if (documentWatch.hasError() || companyWatch.hasError()) {
        m_frame.showError(documentWatch.hasError() ? documentWatch.errorText()
                                                   : companyWatch.errorText());
        return;
    }
    // A null pointer means the value has not loaded yet; a pointer to an empty optional means it
    // loaded and there is no such record. The two cases lead to the loading and the not-found
    // page.
    const auto *document = documentWatch.value();
    const auto *company = companyWatch.value();
    if (!document || !company) {
        m_frame.showLoading();
        return;
    }
    PreSaleDocType type = PreSaleDocType::Estimate;
    bool known = false;
    if (*document) {
        // An unrecognised stored type throws, and is then shown as not found instead of being
        // printed as the Estimate that type starts with.
        try {
            type = preSaleDocTypeFromWire((*document)->document.docType);
            known = true;
        } catch (...) {
            known = false;
        }
    }
    if (!*document || !*company || !known) {
        m_frame.showNotFound(QStringLiteral("Document"), QStringLiteral("documentNotFound"));
        return;
    }
    m_frame.title->setText(preSaleDocTypeLabel(type));
    QWidget *bar = m_frame.actions->parentWidget();
    const bool isChallan = type == PreSaleDocType::DeliveryChallan;
    if (isChallan) {
        // The text names what the next click does, while the checked state shows how things stand:
        // with amounts hidden it reads "Show Amounts" and is unchecked.
        QPushButton *chip = makeButton(
            m_showAmounts ? QStringLiteral("Hide Amounts") : QStringLiteral("Show Amounts"),
            ButtonVariant::Tonal, bar, QStringLiteral("documentAmountsChip"));
        chip->setCheckable(true);
        chip->setChecked(m_showAmounts);
        connect(chip, &QPushButton::clicked, this, [self = QPointer(this)] {
            if (!self)
                return;
            self->m_showAmounts = !self->m_showAmounts;
            // Queued because render() clears the row holding this chip, which is still emitting
            // its signal. With the screen as context, the call is dropped if the screen goes
            // first.
            QMetaObject::invokeMethod(
                self, [self] { self->render(); }, Qt::QueuedConnection);
        });
        m_frame.actions->addWidget(chip);
    }
    auto *sizes = new QComboBox(bar);
    sizes->setObjectName(QStringLiteral("documentFormatBox"));
    sizes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const InvoicePrintFormatSpec &spec : invoicePrintFormatSpecs())
        sizes->addItem(spec.label, int(spec.format));
    // The enum value serves as the row index, so the specs must be listed in enum order from 0.
    // The handler below reads the format from the item data instead.
    sizes->setCurrentIndex(int(m_format));
    connect(sizes, &QComboBox::activated, this, [self = QPointer(this), sizes](int index) {
        if (!self)
            return;
        self->m_format = InvoicePrintFormat(sizes->itemData(index).toInt());
        QMetaObject::invokeMethod(
            self, [self] { self->render(); }, Qt::QueuedConnection);
    });
    m_frame.actions->addWidget(sizes);

    AppDatabase *db = &m_container.read(appDatabaseProvider);
    // Copies, because the builder may run after the watches have moved on to other values; only
    // the database is held by pointer and must outlive the build.
    const DocumentWithLines shown = **document;
    const CompanyProfileData profile = **company;
    const InvoicePrintFormat format = m_format;
    const bool showAmounts = m_showAmounts;
    // The key joins everything that can alter the pages. Switching amounts on, for instance, turns
    // its second part from 0 to 1, and a saved edit changes an updatedAt part.
    m_frame.showPdf(
        m_container,
        invoicePrintFormatSpec(format).code + QLatin1Char('|') + QString::number(showAmounts) +
            QLatin1Char('|') + QString::number(shown.document.updatedAt) + QLatin1Char('|') +
            QString::number(profile.updatedAt),
        [=](const InvoiceFonts *fonts) {
            return buildDocumentPreviewPdf(*db, shown, type, profile, fonts, format, showAmounts);
        },
        shareFileName(shown.document.docNumber, QStringLiteral("pdf")), previewPageWidth(format));
}

} // namespace tarsin
