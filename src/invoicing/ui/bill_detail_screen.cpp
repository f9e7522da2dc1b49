/*
 * Shows one sales or purchase bill, or its credit or debit note, and starts the actions on it. A
 * ProviderWatch on the bill's detail provider drives the page: each change calls render(), which
 * empties the body and builds it again for the error, loading, not-found or loaded state. Delete,
 * edit and print first ask the store whether the bill still exists, while a payment relies on its
 * own fresh read. Actions change nothing on the page directly; they invalidate the provider
 * through reload() or leave through the router. Since they are coroutines, each checks after a
 * wait that the page is still alive.
 */
#include "invoicing/ui/bill_detail_screen.h"

#include "invoicing/invoicing_providers.h"
#include "invoicing/list_providers.h"
#include "invoicing/ui/bill_actions.h"
#include "invoicing/ui/detail_parts.h"
#include "router/router_provider.h"
#include "shared/gst_states.h"
#include "shared/gstin.h"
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

// Gives the display name of a stored payment method. A value outside the table is shown as stored
// rather than hidden.
QString methodLabel(const QString &method)
{
    const std::pair<const char *, const char *> labels[] = {
        {"cash", "Cash"}, {"upi", "UPI"},       {"card", "Card"},
        {"bank", "Bank"}, {"cheque", "Cheque"}, {"other", "Other"}};
    for (const auto &[stored, label] : labels) {
        if (method == QLatin1StringView(stored))
            return QString::fromLatin1(label);
    }
    return method;
}

QFrame *card(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setProperty("card", true);
    return frame;
}

} // namespace

BillDetailScreen::BillDetailScreen(ProviderContainer &container, BillSide side, std::int64_t id,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_side(side)
    , m_id(id)
{
    setObjectName(side == BillSide::Sales ? QStringLiteral("invoiceDetailScreen")
                                          : QStringLiteral("purchaseDetailScreen"));
    const Frame frame = makeFrame(this, [this] { back(); });
    m_titleLabel = frame.title;
    m_body = frame.body;
    QPushButton *printButton = makeAction(QStringLiteral("Print"), QStringLiteral("print"), this,
                                          QStringLiteral("billPrint"));
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    frame.actions->addWidget(printButton);
    m_print = printButton;
    addPageKeys(
        this,
        [this] {
            // The key handler can fire in any state of the page, so it needs a loaded and existing
            // bill before it deletes. The outer value says whether the read has finished, the
            // inner one whether it found a bill.
            if (m_detail && m_detail->value() && *m_detail->value())
                deleteBill();
        },
        [this] { back(); });
    // Both provider families are keyed by the bill's id; the side picks the family. reload() has
    // to pick in the same way, or it would refresh a provider this page does not watch.
    const auto &provider =
        (side == BillSide::Sales ? invoiceDetailProvider : purchaseDetailProvider)(id);
    // The read is kept for this page only: a page opened again reads the bill afresh.
    container.invalidate(provider);
    // Created after the invalidation above, so the watch does not start on a stale bill.
    m_detail = new ProviderWatch<std::optional<BillDetail>>(container, provider, this);
    connect(m_detail, &ProviderWatchBase::changed, this, [this] { render(); });
    // Draws the current state at once, as the changed signal only reports later ones.
    render();
    // Lets the page itself take the keyboard focus, by click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
}

BillDetailScreen::~BillDetailScreen() = default;

// Returns to the page before this one, or to the side's list when the router has nothing to pop,
// such as when the bill was the first page opened.
void BillDetailScreen::back()
{
    AppRouter &router = m_container.read(routerProvider);
    if (!router.pop())
        router.go(m_side == BillSide::Sales ? QStringLiteral("/invoices")
                                            : QStringLiteral("/purchases"));
}

// Drops the cached bill. The new read reaches the page through the watch, whose changed signal
// calls render(), so callers need not redraw.
void BillDetailScreen::reload()
{
    m_container.invalidate(
        (m_side == BillSide::Sales ? invoiceDetailProvider : purchaseDetailProvider)(m_id));
}

// Rebuilds the body from the watch's state. The order of the checks matters: error, then not
// loaded yet, then loaded without a bill, and only after these may the detail be dereferenced.
void BillDetailScreen::render()
{
    clearLayout(m_body);
    QLabel *title = m_titleLabel;
    const bool sales = m_side == BillSide::Sales;
    title->setText(sales ? QStringLiteral("Invoice") : QStringLiteral("Purchase bill"));
    QWidget *page = m_body->parentWidget();
    // The print button sits in the frame's action row, which clearing the body does not touch. It
    // is hidden here and shown again only once there is a bill to print.
    m_print->setVisible(false);
    if (m_detail->hasError()) {
        m_body->addWidget(asyncErrorView(m_detail->errorText(), page));
        return;
    }
    if (!m_detail->value()) {
        m_body->addWidget(asyncLoadingView(page));
        return;
    }
    if (!*m_detail->value()) {
        addNotFound(m_body,
                    sales ? QStringLiteral("Invoice not found")
                          : QStringLiteral("Purchase not found"),
                    QStringLiteral("billNotFound"));
        return;
    }
    const BillDetail &detail = **m_detail->value();
    // Return bills share the page and its providers with ordinary ones, so the title is corrected
    // once the type is known.
    if (isReturnType(detail.invoice.invoiceType))
        title->setText(sales ? QStringLiteral("Credit note") : QStringLiteral("Debit note"));
    m_print->setVisible(true);
    renderBill(detail);
}

// Fills the emptied body from top to bottom: header, lines, sums, payments if there are any, and
// the action bar. Widgets are created anew each time, so no pointer to one of them may be kept
// across a render.
void BillDetailScreen::renderBill(const BillDetail &detail)
{
    const Invoice &invoice = detail.invoice;
    const bool sales = m_side == BillSide::Sales;
    const bool isReturn = isReturnType(invoice.invoiceType);
    QWidget *page = m_body->parentWidget();

    // Header card.
    QFrame *header = card(page, QStringLiteral("billHeaderCard"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    auto *top = new QHBoxLayout;
    auto *heading = new QVBoxLayout;
    QLabel *number = makeLabel(invoice.invoiceNumber, TextSlot::TitleMedium, header,
                               QStringLiteral("billNumber"));
    // Works on a copy of the label's font, so the size of its text slot stays and only the weight
    // changes.
    QFont bold = number->font();
    bold.setWeight(QFont::Bold);
    number->setFont(bold);
    heading->addWidget(number);
    heading->addWidget(
        makeMutedLabel((sales ? QStringLiteral("Dated ") : QStringLiteral("Entered ")) +
                           formatIstDate(invoice.invoiceDate),
                       TextSlot::BodySmall, header, QStringLiteral("billDate")));
    top->addLayout(heading, 1);
    // A return shows what it is in place of a payment status; its stored status is not read here.
    if (isReturn) {
        top->addWidget(makePill(
            sales ? QStringLiteral("Credit note") : QStringLiteral("Debit note"),
            sales ? CellTone::Info : CellTone::Warning, header, QStringLiteral("billStatus")));
    } else {
        const BillStatus status = billStatusFromText(invoice.status);
        // Any status other than paid, partial or draft gets the Info tone.
        const CellTone tone = status == BillStatus::Paid      ? CellTone::Success
                              : status == BillStatus::Partial ? CellTone::Warning
                              : status == BillStatus::Draft   ? CellTone::Neutral
                                                              : CellTone::Info;
        top->addWidget(
            makePill(billStatusLabel(status), tone, header, QStringLiteral("billStatus")));
    }
    headerLayout->addLayout(top);
    auto *factsHolder = new QWidget(header);
    auto *facts = new QGridLayout(factsHolder);
    facts->setContentsMargins(0, 8, 0, 0);
    facts->setColumnStretch(1, 1);
    headerLayout->addWidget(factsHolder);
    // A bill may have no party, so the row falls back to a fixed text instead of being left out.
    const QString partyText =
        detail.party ? detail.party->name
                     : (sales ? QStringLiteral("Walk-in") : QStringLiteral("No vendor"));
    addRow(facts, sales ? QStringLiteral("Customer") : QStringLiteral("Vendor"), partyText,
           QStringLiteral("billParty"));
    if (detail.party) {
        // A missing GSTIN and one of blanks only are treated alike: no row.
        const QString gstin = detail.party->gstin.value_or(QString()).trimmed();
        if (!gstin.isEmpty())
            addRow(facts, QStringLiteral("GSTIN"), gstin, QStringLiteral("billGstin"));
        // The party's own state code wins. If it is missing or blank, the code is taken from the
        // GSTIN, whose first two digits name the state: 27 stands for Maharashtra. A code without
        // a known label adds no row.
        std::optional<QString> code = detail.party->stateCode;
        if (!code || code->trimmed().isEmpty())
            code = gstinStateCode(gstin);
        if (code) {
            if (const std::optional<QString> label = gstStateLabel(*code))
                addRow(facts, QStringLiteral("State"), *label, QStringLiteral("billState"));
        }
    }
    // Only ordinary purchase bills carry the supplier's number and date. A missing number is shown
    // as a dash, while a missing date drops its row.
    if (!sales && !isReturn) {
        const QString supplierBill = invoice.supplierBillNumber.value_or(QString());
        addRow(facts, QStringLiteral("Supplier bill no."),
               supplierBill.isEmpty() ? QStringLiteral("—") : supplierBill,
               QStringLiteral("billSupplierNumber"));
        if (invoice.supplierBillDate)
            addRow(facts, QStringLiteral("Supplier bill date"),
                   formatIstDate(*invoice.supplierBillDate), QStringLiteral("billSupplierDate"));
    }
    const QString notes = invoice.notes.value_or(QString());
    if (!notes.isEmpty()) {
        // On a return the notes are presented as the bill it was made against, so the label
        // changes with the type and side.
        const QString label = isReturn ? (sales ? QStringLiteral("Against invoice")
                                                : QStringLiteral("Against purchase"))
                                       : QStringLiteral("Notes");
        addRow(facts, label, notes, QStringLiteral("billNotes"));
    }
    addRow(facts, QStringLiteral("Tax type"),
           invoice.isInterstate ? QStringLiteral("Inter-state (IGST)")
                                : QStringLiteral("Intra-state (CGST+SGST)"),
           QStringLiteral("billTaxType"));
    m_body->addWidget(header);

    // Lines.
    QFrame *linesCard = card(page, QStringLiteral("billLines"));
    auto *lines = new QGridLayout(linesCard);
    lines->setContentsMargins(16, 12, 16, 12);
    lines->setHorizontalSpacing(12);
    const char *headings[] = {"Item", "Qty", "Rate", "Taxable", "Tax", "Amount"};
    // The item column is left-aligned and gets 3 parts of the stretch; the five figure columns are
    // right-aligned with 2 parts each.
    for (int c = 0; c < 6; ++c) {
        QLabel *label =
            makeMutedLabel(QString::fromLatin1(headings[c]), TextSlot::LabelLarge, linesCard);
        if (c > 0)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lines->addWidget(label, 0, c);
        lines->setColumnStretch(c, c == 0 ? 3 : 2);
    }
    // Row 0 holds the headings, so lines start at 1. Object names count from 0: the amount of the
    // first line is billLine0_5.
    int row = 1;
    for (const InvoiceLine &line : detail.lines) {
        // The order must match the headings above. Tax is the sum of all four components, so it
        // needs no case for the tax type: 9000 paise CGST and 9000 paise SGST give 18000 with IGST
        // and cess at 0.
        const QString cells[] = {
            line.description,
            formatQuantity(line.quantityMilli) + QLatin1Char(' ') + line.unit,
            formatMoney(line.ratePaise),
            formatMoney(line.taxablePaise),
            formatMoney(line.cgstPaise + line.sgstPaise + line.igstPaise + line.cessPaise),
            formatMoney(line.lineTotalPaise)};
        for (int c = 0; c < 6; ++c) {
            QLabel *cell = makeLabel(cells[c], TextSlot::BodyMedium, linesCard,
                                     QStringLiteral("billLine%1_%2").arg(row - 1).arg(c));
            if (c > 0)
                cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 5) {
                QFont font = cell->font();
                font.setWeight(QFont::Bold);
                cell->setFont(font);
            }
            lines->addWidget(cell, row, c);
        }
        ++row;
    }
    m_body->addWidget(linesCard);

    // Charges, tax summary and what was paid.
    QFrame *summary = card(page, QStringLiteral("billTaxSummary"));
    auto *sums = new QGridLayout(summary);
    sums->setContentsMargins(16, 12, 16, 12);
    sums->setColumnStretch(0, 1);
    // The discount is stored as a positive amount and negated for display, so it reads as a
    // deduction. Like cess, round-off and paid, it has no row when zero.
    if (invoice.discountPaise != 0)
        addRow(sums, QStringLiteral("Discount"), formatMoney(-invoice.discountPaise),
               QStringLiteral("billDiscount"));
    for (const InvoiceCharge &charge : detail.charges)
        addRow(sums, charge.label, formatMoney(charge.amountPaise), QStringLiteral("billCharge"));
    addRow(sums, QStringLiteral("Taxable value"), formatMoney(invoice.subtotalPaise),
           QStringLiteral("billTaxable"));
    // Follows the bill's stored flag, not the amounts, so the tax rows for its type appear even
    // when they are zero.
    if (invoice.isInterstate) {
        addRow(sums, QStringLiteral("IGST"), formatMoney(invoice.igstPaise),
               QStringLiteral("billIgst"));
    } else {
        addRow(sums, QStringLiteral("CGST"), formatMoney(invoice.cgstPaise),
               QStringLiteral("billCgst"));
        addRow(sums, QStringLiteral("SGST"), formatMoney(invoice.sgstPaise),
               QStringLiteral("billSgst"));
    }
    if (invoice.cessPaise != 0)
        addRow(sums, QStringLiteral("Cess"), formatMoney(invoice.cessPaise),
               QStringLiteral("billCess"));
    if (invoice.roundOffPaise != 0)
        addRow(sums, QStringLiteral("Round off"), formatMoney(invoice.roundOffPaise),
               QStringLiteral("billRoundOff"));
    // The number of rows above varies with the charges and the optional sums, so the divider takes
    // the grid's next free row and spans both columns.
    sums->addWidget(makeDivider(Qt::Horizontal, summary), sums->rowCount(), 0, 1, 2);
    addRow(sums, QStringLiteral("Grand total"), formatMoney(invoice.totalPaise),
           QStringLiteral("billGrandTotal"), true);
    if (invoice.paidPaise != 0)
        addRow(sums, QStringLiteral("Paid"), formatMoney(invoice.paidPaise),
               QStringLiteral("billPaid"));
    // Total 118000 less 50000 paid leaves 68000 due. An overpaid bill gives a negative balance:
    // the row below still shows it, but the payment button further down needs a balance above 0.
    const std::int64_t balance = invoice.totalPaise - invoice.paidPaise;
    if (balance != 0 && !isReturn)
        addRow(sums, QStringLiteral("Balance due"), formatMoney(balance),
               QStringLiteral("billBalance"));
    m_body->addWidget(summary);

    if (!detail.payments.empty()) {
        QFrame *payments = card(page, QStringLiteral("billPayments"));
        auto *list = new QGridLayout(payments);
        list->setContentsMargins(16, 12, 16, 12);
        list->setColumnStretch(0, 1);
        list->addWidget(makeLabel(QStringLiteral("Payments"), TextSlot::TitleSmall, payments), 0,
                        0);
        for (const Payment &payment : detail.payments) {
            QString text = formatIstDate(payment.paymentDate) + QStringLiteral(" · ") +
                           methodLabel(payment.method);
            // A bounced cheque stays in the list with its recorded amount; only the added word
            // tells it from the others.
            if (payment.chequeStatus && *payment.chequeStatus == QLatin1StringView("bounced"))
                text += QStringLiteral(" (bounced)");
            addRow(list, text, formatMoney(payment.amountPaise), QStringLiteral("billPayment"));
        }
        m_body->addWidget(payments);
    }

    // Action bar.
    auto *bar = new QHBoxLayout;
    QPushButton *remove = makeButton(QStringLiteral("Delete"), ButtonVariant::Outlined, page,
                                     QStringLiteral("billDelete"));
    connect(remove, &QPushButton::clicked, this, [this] { deleteBill(); });
    bar->addWidget(remove);
    bar->addStretch(1);
    // Returns and bills without an open balance offer no payment.
    if (!isReturn && balance > 0) {
        QPushButton *pay = makeButton(QStringLiteral("Record payment"), ButtonVariant::Outlined,
                                      page, QStringLiteral("billRecordPayment"));
        connect(pay, &QPushButton::clicked, this, [this] { recordPayment(); });
        bar->addWidget(pay);
    }
    // Only ordinary purchase bills can be edited from here; sales bills and returns of either side
    // get no Edit button.
    if (!sales && !isReturn) {
        QPushButton *edit = makeButton(QStringLiteral("Edit"), ButtonVariant::Filled, page,
                                       QStringLiteral("billEdit"));
        connect(edit, &QPushButton::clicked, this, [this] { editBill(); });
        bar->addWidget(edit);
    }
    m_body->addLayout(bar);
    // Takes up the spare height, so the cards stay together at the top.
    m_body->addStretch();
}

// Reads the bill from the store again, because the copy on the page may be older than a deletion
// made elsewhere. Callers go no further when the answer is false.
QCoro::Task<bool> BillDetailScreen::stillExists()
{
    return stillInTheBook(
        this, m_container.read(invoiceRepositoryProvider).getInvoiceWithLines(m_id),
        QStringLiteral("Could not read the bill: "), billGoneText(m_side), [this] { reload(); });
}

// Checks that the bill still exists, then hands over to the shared delete conversation and moves
// the page on according to its outcome.
QCoro::Task<> BillDetailScreen::deleteBill()
{
    // The busy flag is shared with recordPayment(), so a second click or key press cannot open
    // another dialog while either one is running.
    if (m_busy || !m_detail->value() || !*m_detail->value())
        co_return;
    QPointer<BillDetailScreen> self(this);
    m_busy = true;
    // Number and date are copied before the first wait, because a reload in the meantime may
    // replace the detail they come from.
    QString number = (*m_detail->value())->invoice.invoiceNumber;
    const std::int64_t date = (*m_detail->value())->invoice.invoiceDate;
    const bool exists = co_await stillExists();
    // Must come before any use of a member: the page may have been closed during the wait, and
    // then m_busy no longer exists.
    if (!self)
        co_return;
    if (!exists) {
        // Released on this early way out too, otherwise delete and payment would stay blocked for
        // as long as the page is open.
        m_busy = false;
        co_return;
    }
    const BillActionOutcome outcome =
        co_await deleteBillWithConfirm(this, m_container, m_side, m_id, std::move(number), date);
    if (!self)
        co_return;
    m_busy = false;
    // After a deletion the page has nothing left to show, so it closes. If the bill was already
    // gone, the reload brings up the not-found text. Declined and Failed leave the page as it is.
    if (outcome == BillActionOutcome::Done)
        back();
    else if (outcome == BillActionOutcome::Gone)
        reload();
}

// Shares the busy flag with deleteBill() and leaves the dialog and the messages to
// recordBillPayment().
QCoro::Task<> BillDetailScreen::recordPayment()
{
    if (m_busy)
        co_return;
    QPointer<BillDetailScreen> self(this);
    m_busy = true;
    // The payment dialog reads the bill afresh and says when it is gone.
    const BillActionOutcome outcome = co_await recordBillPayment(this, m_container, m_side, m_id);
    if (!self)
        co_return;
    m_busy = false;
    // Done needs the new paid amount, status and payment row; Gone needs the not-found text. One
    // fresh read serves both.
    if (outcome == BillActionOutcome::Done || outcome == BillActionOutcome::Gone)
        reload();
}

// Opens the purchase editor by route, for instance /purchases/7/edit for bill 7. It is pushed on
// top of this page, so going back from the editor returns here.
QCoro::Task<> BillDetailScreen::editBill()
{
    QPointer<BillDetailScreen> self(this);
    const bool exists = co_await stillExists();
    if (!self || !exists)
        co_return;
    // The editor asks for the passcode when the changed bill is saved.
    m_container.read(routerProvider)
        .push(QStringLiteral("/purchases/") + QString::number(m_id) + QStringLiteral("/edit"));
}

// Both sides use the same preview route, which depends on the id alone: bill 7 opens
// /invoices/7/preview whether it is a sale or a purchase.
QCoro::Task<> BillDetailScreen::print()
{
    QPointer<BillDetailScreen> self(this);
    const bool exists = co_await stillExists();
    if (!self || !exists)
        co_return;
    m_container.read(routerProvider)
        .push(QStringLiteral("/invoices/") + QString::number(m_id) + QStringLiteral("/preview"));
}

} // namespace tarsin
