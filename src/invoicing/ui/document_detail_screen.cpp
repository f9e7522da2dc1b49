/*
 * Shows one pre-sale document read-only and offers edit, print, delete and conversion on it. Two
 * watches drive the page, one on the document and one on the parties: a change in either runs
 * render(), which empties the body and builds it again from the current values. The actions are
 * coroutines that start from loaded(), ask stillExists() for a fresh read, and then go on to a
 * router push, the delete dialog or the conversion flow. While one waits, the page can close or
 * the watched value can change, so values are copied before the wait or read again after it, and a
 * QPointer tracks the widget.
 */
#include "invoicing/ui/document_detail_screen.h"

#include "invoicing/document_list.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/ui/detail_parts.h"
#include "invoicing/ui/document_actions.h"
#include "parties/party_providers.h"
#include "router/router_provider.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

using namespace detailParts;

namespace {

// Turns the stored docType into the enum, with nullopt for a word the parser rejects by throwing.
// The page still opens for such a document: the heading shows the raw docType and Delete is
// offered, but not Edit, Print or conversion.
std::optional<PreSaleDocType> kindOf(const Document &document)
{
    try {
        return preSaleDocTypeFromWire(document.docType);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

// The order of the steps matters. The frame and the buttons come first because render() writes to
// the title, the body and the buttons, and both watches must exist before the render() at the end,
// which reads them.
DocumentDetailScreen::DocumentDetailScreen(ProviderContainer &container, std::int64_t id,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_id(id)
{
    setObjectName(QStringLiteral("documentDetailScreen"));
    const Frame frame = makeFrame(this, [this] { back(); });
    m_title = frame.title;
    m_body = frame.body;
    m_edit = makeAction(QStringLiteral("Edit"), QStringLiteral("edit"), this,
                        QStringLiteral("documentEdit"));
    m_print = makeAction(QStringLiteral("Print"), QStringLiteral("print"), this,
                         QStringLiteral("documentPrint"));
    m_delete = makeAction(QStringLiteral("Delete"), QStringLiteral("delete"), this,
                          QStringLiteral("documentDelete"), true);
    for (QPushButton *action : {m_edit, m_print, m_delete})
        frame.actions->addWidget(action);
    // The handlers drop the task they get back. A QCoro task starts running when it is called and
    // goes on after its task object is gone, so nothing has to hold it.
    connect(m_edit, &QPushButton::clicked, this, [this] { edit(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteDocument(); });
    addPageKeys(
        this,
        [this] {
            if (loaded())
                deleteDocument();
        },
        [this] { back(); });
    // The read is kept for this page only: a page opened again reads the document afresh.
    container.invalidate(documentDetailProvider(id));
    m_detail = new ProviderWatch<std::optional<DocumentWithLines>>(
        container, documentDetailProvider(id), this);
    connect(m_detail, &ProviderWatchBase::changed, this, [this] { render(); });
    // The customer's name shows once the parties have been read.
    m_parties = new ProviderWatch<std::vector<Party>>(container, livePartiesProvider, this);
    connect(m_parties, &ProviderWatchBase::changed, this, [this] { render(); });
    render();
    setFocusPolicy(Qt::StrongFocus);
}

DocumentDetailScreen::~DocumentDetailScreen() = default;

// The watched value has two layers: the outer one is empty until a read has finished, the inner
// one when the read found no document. Both give nullptr here. The pointer leads into the value
// held by the watch, so it must not be used after a co_await.
const DocumentWithLines *DocumentDetailScreen::loaded() const
{
    if (!m_detail->value() || !*m_detail->value())
        return nullptr;
    return &**m_detail->value();
}

// Home is the fallback for when pop() reports false, so Back still leads somewhere if the router
// has no earlier page to return to.
void DocumentDetailScreen::back()
{
    AppRouter &router = m_container.read(routerProvider);
    if (!router.pop())
        router.go(QStringLiteral("/home"));
}

// Only drops the kept read; the page is redrawn when m_detail reports the change.
void DocumentDetailScreen::reload()
{
    m_container.invalidate(documentDetailProvider(m_id));
}

// Runs for every change of either watch, so it assumes nothing about what is on screen. The title
// and the buttons lie outside the body and are reset by hand: otherwise a document that has
// vanished would leave its title and its Edit button behind.
void DocumentDetailScreen::render()
{
    clearLayout(m_body);
    m_title->setText(QStringLiteral("Document"));
    for (QPushButton *action : {m_edit, m_print, m_delete})
        action->setVisible(false);
    QWidget *page = m_body->parentWidget();
    // The order of the checks picks the view: an error wins over any value, no value at all means
    // the read is still going on, and only after that does an empty result mean that the document
    // was not found.
    if (m_detail->hasError()) {
        QLabel *error = makeLabel(QStringLiteral("Could not load: ") + m_detail->errorText(),
                                  TextSlot::BodyMedium, page, QStringLiteral("documentError"));
        error->setAlignment(Qt::AlignCenter);
        m_body->addWidget(error);
        return;
    }
    if (!m_detail->value()) {
        m_body->addWidget(asyncLoadingView(page));
        return;
    }
    const DocumentWithLines *detail = loaded();
    if (!detail) {
        addNotFound(m_body, QStringLiteral("Document not found"),
                    QStringLiteral("documentNotFound"));
        return;
    }
    renderDocument(*detail);
}

// Relies on render() having cleared the body and hidden the buttons; called on its own it would
// add a second copy below the first.
void DocumentDetailScreen::renderDocument(const DocumentWithLines &detail)
{
    const Document &document = detail.document;
    const std::optional<PreSaleDocType> kind = kindOf(document);
    QWidget *page = m_body->parentWidget();
    if (kind)
        m_title->setText(preSaleDocTypeLabel(*kind));
    // Edit needs a known kind and the status "open", Print only a known kind, so a converted
    // document can still be printed.
    m_edit->setVisible(kind && document.status == QLatin1StringView("open"));
    m_print->setVisible(kind.has_value());
    m_delete->setVisible(true);

    const QString label = kind ? preSaleDocTypeLabel(*kind) : document.docType;
    QLabel *heading = makeLabel(label + QStringLiteral(" · ") + document.docNumber,
                                TextSlot::TitleLarge, page, QStringLiteral("documentHeading"));
    m_body->addWidget(heading);
    m_body->addWidget(
        makeMutedLabel(formatIstDate(document.docDate) + QStringLiteral(" · ") + document.status,
                       TextSlot::BodyMedium, page, QStringLiteral("documentDateStatus")));
    const auto fact = [&](const QString &text, const QString &name) {
        m_body->addWidget(makeLabel(text, TextSlot::BodyMedium, page, name));
    };
    // The parties come from a separate read, so the page may first be drawn without the name and
    // gain it at the next render(). A partyId that matches nobody in the list adds no line.
    if (document.partyId && m_parties->value()) {
        for (const Party &party : *m_parties->value()) {
            if (party.id == *document.partyId) {
                // An empty kind compares unequal to PurchaseOrder, so a document of unknown type
                // gets the customer wording.
                const QString role = kind == PreSaleDocType::PurchaseOrder
                                         ? QStringLiteral("Vendor: ")
                                         : QStringLiteral("Customer: ");
                fact(role + party.name, QStringLiteral("documentParty"));
                break;
            }
        }
    }
    if (document.validUntilDate)
        fact(QStringLiteral("Valid till ") + formatIstDate(*document.validUntilDate),
             QStringLiteral("documentValidUntil"));
    if (document.dueDate)
        fact(QStringLiteral("Delivery by ") + formatIstDate(*document.dueDate),
             QStringLiteral("documentDeliveryBy"));
    // Amounts are whole paise: 250000 stands for 2,500 rupees. An advance of 0 is treated like a
    // missing one.
    if (document.advancePaise && *document.advancePaise != 0)
        fact(QStringLiteral("Advance received ") + formatMoney(*document.advancePaise),
             QStringLiteral("documentAdvance"));
    if (document.vehicleNumber && !document.vehicleNumber->isEmpty())
        fact(QStringLiteral("Vehicle: ") + *document.vehicleNumber,
             QStringLiteral("documentVehicle"));
    if (document.transportNote && !document.transportNote->isEmpty())
        fact(*document.transportNote, QStringLiteral("documentTransport"));

    m_body->addWidget(makeDivider(Qt::Horizontal, page));
    // Numbers the object names of each line's labels from 0: the first line has documentLine0,
    // documentLineQty0 and documentLineTotal0.
    int index = 0;
    for (const DocumentLine &line : detail.lines) {
        auto *row = new QHBoxLayout;
        auto *text = new QVBoxLayout;
        text->addWidget(makeLabel(line.description, TextSlot::BodyLarge, page,
                                  QStringLiteral("documentLine%1").arg(index)));
        text->addWidget(makeMutedLabel(
            formatQuantity(line.quantityMilli) + QLatin1Char(' ') + line.unit +
                QStringLiteral(" × ") + formatMoney(line.ratePaise),
            TextSlot::BodySmall, page, QStringLiteral("documentLineQty%1").arg(index)));
        row->addLayout(text, 1);
        row->addWidget(makeLabel(formatMoney(line.lineTotalPaise), TextSlot::BodyLarge, page,
                                 QStringLiteral("documentLineTotal%1").arg(index)));
        m_body->addLayout(row);
        ++index;
    }
    m_body->addWidget(makeDivider(Qt::Horizontal, page));
    auto *totalsHolder = new QWidget(page);
    totalsHolder->setObjectName(QStringLiteral("documentTotals"));
    auto *totals = new QGridLayout(totalsHolder);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setColumnStretch(0, 1);
    addRow(totals, QStringLiteral("Taxable"), formatMoney(document.subtotalPaise),
           QStringLiteral("documentTaxable"));
    const std::pair<const char *, std::int64_t> taxes[] = {{"CGST", document.cgstPaise},
                                                           {"SGST", document.sgstPaise},
                                                           {"IGST", document.igstPaise},
                                                           {"Cess", document.cessPaise},
                                                           {"Round off", document.roundOffPaise}};
    // Zero amounts get no row, while a negative round-off does. With CGST 900, SGST 900 and the
    // rest 0, just two rows stand between Taxable and Total. The space is taken out for the object
    // name, so "Round off" becomes documentRoundoff.
    for (const auto &[name, paise] : taxes) {
        if (paise != 0)
            addRow(totals, QString::fromLatin1(name), formatMoney(paise),
                   QStringLiteral("document") + QString::fromLatin1(name).remove(QLatin1Char(' ')));
    }
    addRow(totals, QStringLiteral("Total"), formatMoney(document.totalPaise),
           QStringLiteral("documentTotal"), true);
    m_body->addWidget(totalsHolder);

    // An open document gets the conversion button and a converted one the note with its bill; any
    // other status, such as closed, adds nothing here.
    if (kind && document.status == QLatin1StringView("open")) {
        QPushButton *convertButton = makeButton(documentConvertLabel(*kind), ButtonVariant::Filled,
                                                page, QStringLiteral("documentConvert"));
        connect(convertButton, &QPushButton::clicked, this, [this] { convert(); });
        m_body->addWidget(convertButton, 0, Qt::AlignLeft);
    } else if (kind && document.status == QLatin1StringView("converted")) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(makeMutedLabel(documentConvertedNote(*kind), TextSlot::BodyMedium, page,
                                      QStringLiteral("documentConverted")));
        if (detail.convertedBillId) {
            // The bill's number leads to the bill; Back returns here.
            const QString location = (detail.convertedToPurchase ? QStringLiteral("/purchases/")
                                                                 : QStringLiteral("/invoices/")) +
                                     QString::number(*detail.convertedBillId);
            // The route travels as the link's href and comes back through linkActivated: bill 42
            // that is not a purchase gives /invoices/42. The bill number is escaped because the
            // label is rich text, where a "<" or "&" in it would be read as markup. One arg() call
            // fills both places, so a "%1" inside the number is not replaced in turn.
            QLabel *link =
                makeLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(location, detail.convertedBillNumber.toHtmlEscaped()),
                          TextSlot::BodyMedium, page, QStringLiteral("documentConvertedBill"));
            link->setTextFormat(Qt::RichText);
            link->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
            link->setFocusPolicy(Qt::StrongFocus);
            connect(link, &QLabel::linkActivated, this,
                    [this](const QString &to) { m_container.read(routerProvider).push(to); });
            row->addWidget(link);
        }
        row->addStretch(1);
        m_body->addLayout(row);
    }
    m_body->addStretch();
}

// Asks the repository directly instead of looking at the watched value, which can be older than a
// deletion made elsewhere. The actions go on only when this gives true.
QCoro::Task<bool> DocumentDetailScreen::stillExists()
{
    return stillInTheBook(
        this, m_container.read(documentsRepositoryProvider).getDocumentWithLines(m_id),
        QStringLiteral("Could not read the document: "), documentGoneText(), [this] { reload(); });
}

// m_busy is set before the first wait, so a second click or key press during the check or the
// dialog returns at once. Each exit that leaves the page alive has to clear it, or deletion and
// conversion would stay blocked.
QCoro::Task<> DocumentDetailScreen::deleteDocument()
{
    if (m_busy || !loaded())
        co_return;
    // The coroutine can outlive the page. Once self is null no member may be touched, m_busy
    // included, so it is tested after each wait.
    QPointer<DocumentDetailScreen> self(this);
    m_busy = true;
    const bool exists = co_await stillExists();
    if (!self)
        co_return;
    if (!exists) {
        m_busy = false;
        co_return;
    }
    QString title = QStringLiteral("Delete this document?");
    // Read again here because the document may have been replaced or emptied during the wait; the
    // date is 0 if nothing is loaded any more.
    const std::int64_t date = loaded() ? loaded()->document.docDate : 0;
    const DocumentActionOutcome outcome =
        co_await deleteDocumentWithConfirm(this, m_container, m_id, std::move(title), date);
    if (!self)
        co_return;
    m_busy = false;
    // Any other outcome keeps the page open, with its buttons usable again.
    if (outcome == DocumentActionOutcome::Done)
        back();
}

// Shares m_busy with deleteDocument(), so the two never run at the same time on one page.
QCoro::Task<> DocumentDetailScreen::convert()
{
    const DocumentWithLines *detail = loaded();
    if (m_busy || !detail)
        co_return;
    const std::optional<PreSaleDocType> kind = kindOf(detail->document);
    if (!kind)
        co_return;
    QPointer<DocumentDetailScreen> self(this);
    m_busy = true;
    // Copied before the wait: detail points into the watched value, which a reload can replace in
    // the meantime.
    QString number = detail->document.docNumber;
    const bool exists = co_await stillExists();
    if (!self)
        co_return;
    if (exists)
        co_await convertDocumentFlow(this, m_container, *kind, m_id, std::move(number), false);
    // Tested once more because the page may have been closed during the conversion flow.
    if (self)
        m_busy = false;
}

// The route is put together before the wait, while detail is still valid. For id 17 it is
// /documents/, then the docType, then /17/edit. If the check fails, no page is pushed.
QCoro::Task<> DocumentDetailScreen::edit()
{
    const DocumentWithLines *detail = loaded();
    if (!detail)
        co_return;
    const QString route = QStringLiteral("/documents/") + detail->document.docType +
                          QLatin1Char('/') + QString::number(m_id) + QStringLiteral("/edit");
    QPointer<DocumentDetailScreen> self(this);
    const bool exists = co_await stillExists();
    if (!self || !exists)
        co_return;
    // The editor asks for the passcode when the changed document is saved.
    m_container.read(routerProvider).push(route);
}

// Takes the same steps as edit(), with the route built before the wait, but ends at the preview
// page.
QCoro::Task<> DocumentDetailScreen::print()
{
    const DocumentWithLines *detail = loaded();
    if (!detail)
        co_return;
    const QString route = QStringLiteral("/documents/") + detail->document.docType +
                          QLatin1Char('/') + QString::number(m_id) + QStringLiteral("/preview");
    QPointer<DocumentDetailScreen> self(this);
    const bool exists = co_await stillExists();
    if (!self || !exists)
        co_return;
    m_container.read(routerProvider).push(route);
}

} // namespace tarsin
