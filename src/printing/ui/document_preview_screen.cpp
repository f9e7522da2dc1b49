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
#include "shared/ui/async_views.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

using DocumentWatch = ProviderWatch<std::optional<DocumentWithLines>>;
using CompanyWatch = ProviderWatch<std::optional<CompanyProfileData>>;

QCoro::Task<QByteArray> documentPdf(AppDatabase *db, DocumentWithLines document,
                                    PreSaleDocType type, CompanyProfileData company,
                                    const InvoiceFonts *fonts, std::exception_ptr fontsError,
                                    InvoicePrintFormat format, bool showAmounts)
{
    if (fontsError)
        std::rethrow_exception(fontsError);
    co_return co_await buildDocumentPreviewPdf(*db, std::move(document), type, std::move(company),
                                               fonts, format, showAmounts);
}

} // namespace

DocumentPreviewScreen::DocumentPreviewScreen(ProviderContainer &container, qint64 documentId,
                                             std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_documentId(documentId)
{
    setObjectName(QStringLiteral("documentPreviewScreen"));
    const PreviewPageFrame frame =
        makePreviewPageFrame(this, container, QStringLiteral("documentPreview"),
                             QStringLiteral("Document"), std::move(back), 12);
    m_title = frame.title;
    m_actions = frame.actions;
    m_body = frame.body;
    m_message = frame.message;
    m_pane = frame.pane;

    m_container.invalidate(documentDetailProvider(documentId));
    m_document = new DocumentWatch(m_container, documentDetailProvider(documentId), this);
    m_company = new CompanyWatch(m_container, companyProfileProvider, this);
    connect(m_document, &ProviderWatchBase::changed, this, [this] { render(); });
    connect(m_company, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
}

void DocumentPreviewScreen::render()
{
    const auto &documentWatch = *static_cast<DocumentWatch *>(m_document);
    const auto &companyWatch = *static_cast<CompanyWatch *>(m_company);
    clearLayout(m_actions);
    QLayout *messageLayout = m_message->layout();
    clearLayout(messageLayout);
    m_title->setText(QStringLiteral("Document"));
    const auto showMessage = [&](QWidget *view) {
        messageLayout->addWidget(view);
        m_body->setCurrentWidget(m_message);
    };
    if (documentWatch.hasError() || companyWatch.hasError()) {
        showMessage(asyncErrorView(documentWatch.hasError() ? documentWatch.errorText()
                                                            : companyWatch.errorText(),
                                   m_message));
        return;
    }
    const auto *document = documentWatch.value();
    const auto *company = companyWatch.value();
    if (!document || !company) {
        showMessage(asyncLoadingView(m_message));
        return;
    }
    PreSaleDocType type = PreSaleDocType::Estimate;
    bool known = false;
    if (*document) {
        try {
            type = preSaleDocTypeFromWire((*document)->document.docType);
            known = true;
        } catch (...) {
            known = false;
        }
    }
    if (!*document || !*company || !known) {
        QLabel *missing = makeLabel(QStringLiteral("Document not found"), TextSlot::BodyLarge,
                                    m_message, QStringLiteral("documentNotFound"));
        missing->setAlignment(Qt::AlignCenter);
        showMessage(missing);
        return;
    }
    m_title->setText(preSaleDocTypeLabel(type));
    QWidget *bar = m_actions->parentWidget();
    const bool isChallan = type == PreSaleDocType::DeliveryChallan;
    if (isChallan) {
        QPushButton *chip = makeButton(
            m_showAmounts ? QStringLiteral("Hide Amounts") : QStringLiteral("Show Amounts"),
            ButtonVariant::Tonal, bar, QStringLiteral("documentAmountsChip"));
        chip->setCheckable(true);
        chip->setChecked(m_showAmounts);
        connect(chip, &QPushButton::clicked, this, [self = QPointer(this)] {
            if (!self)
                return;
            self->m_showAmounts = !self->m_showAmounts;
            QMetaObject::invokeMethod(
                self, [self] { self->render(); }, Qt::QueuedConnection);
        });
        m_actions->addWidget(chip);
    }
    auto *sizes = new QComboBox(bar);
    sizes->setObjectName(QStringLiteral("documentFormatBox"));
    sizes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const InvoicePrintFormatSpec &spec : invoicePrintFormatSpecs())
        sizes->addItem(spec.label, int(spec.format));
    sizes->setCurrentIndex(int(m_format));
    connect(sizes, &QComboBox::activated, this, [self = QPointer(this), sizes](int index) {
        if (!self)
            return;
        self->m_format = InvoicePrintFormat(sizes->itemData(index).toInt());
        QMetaObject::invokeMethod(
            self, [self] { self->render(); }, Qt::QueuedConnection);
    });
    m_actions->addWidget(sizes);

    const LiveValue<InvoiceFonts> &fonts = m_container.read(invoiceFontsProvider);
    const InvoiceFonts *loadedFonts = fonts.value() ? &*fonts.value() : nullptr;
    const std::exception_ptr fontsError = fonts.hasError() ? fonts.error() : nullptr;
    AppDatabase *db = &m_container.read(appDatabaseProvider);
    const DocumentWithLines shown = **document;
    const CompanyProfileData profile = **company;
    const InvoicePrintFormat format = m_format;
    const bool showAmounts = m_showAmounts;
    m_body->setCurrentWidget(m_pane);
    m_pane->showPdf(
        invoicePrintFormatSpec(format).code + QLatin1Char('|') + QString::number(showAmounts) +
            QLatin1Char('|') + QString::number(shown.document.updatedAt) + QLatin1Char('|') +
            QString::number(profile.updatedAt),
        [=] {
            return documentPdf(db, shown, type, profile, loadedFonts, fontsError, format,
                               showAmounts);
        },
        shareFileName(shown.document.docNumber, QStringLiteral("pdf")), previewPageWidth(format));
}

} // namespace tarsin
