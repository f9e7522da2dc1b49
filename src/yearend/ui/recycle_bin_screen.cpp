/*
 * Lists deleted records in a ListScreen and restores or purges them. The constructor describes the
 * table, filters, search and actions, then hands them to the list together with
 * recycleBinEntriesProvider. Each action starts a coroutine that asks where needed, waits for the
 * RecycleBinService and reports the result in a snack. Purges must be confirmed by typing a word;
 * a restore asks only when an invoice's customer is deleted too. Since the screen may be gone
 * after a wait, the coroutines test a QPointer before using it again.
 */
#include "yearend/ui/recycle_bin_screen.h"

#include "safety/closed_financial_year_exception.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/list_screen.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "yearend/recycle_bin_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace tarsin {

namespace {

// PartyDeleted has no text: restore() answers it with a question and does not call this for it.
// Without a default branch, the compiler can warn when a new outcome is not listed.
QString restoredInvoiceText(InvoiceRestoreOutcome outcome)
{
    switch (outcome) {
    case InvoiceRestoreOutcome::Restored:
        return QStringLiteral("Invoice restored.");
    case InvoiceRestoreOutcome::NotFound:
        return QStringLiteral("Already restored.");
    case InvoiceRestoreOutcome::PartyPurged:
        return QStringLiteral("Cannot restore: the customer was permanently deleted.");
    case InvoiceRestoreOutcome::PartyDeleted:
        break;
    }
    return {};
}

QString restoredPaymentText(PaymentRestoreOutcome outcome)
{
    switch (outcome) {
    case PaymentRestoreOutcome::restored:
        return QStringLiteral("Payment restored.");
    case PaymentRestoreOutcome::notFound:
        return QStringLiteral("Already restored.");
    case PaymentRestoreOutcome::invoiceDeleted:
        break;
    }
    return QStringLiteral("Restore the invoice first \u2014 its payment comes back with it.");
}

// partyName is a by-value parameter, so it lives in the coroutine frame while the dialog is up and
// the lambda may capture it by reference.
QCoro::Task<bool> askRestoreCustomer(QWidget *parent, QString partyName)
{
    const auto answer = co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Restore the customer too?"), window);
        QLabel *text =
            makeLabel(QStringLiteral("\u201c") + partyName +
                          QStringLiteral("\u201d was also deleted. Restore both the "
                                         "invoice and this customer?"),
                      TextSlot::BodyMedium, dialog, QStringLiteral("restoreCustomerText"));
        text->setWordWrap(true);
        dialog->setContent(text);
        QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                                QStringLiteral("restoreCustomerCancel"));
        QPushButton *both = dialog->addAction(QStringLiteral("Restore both"), ButtonVariant::Filled,
                                              QStringLiteral("restoreCustomerConfirm"));
        QObject::connect(cancel, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(false); });
        QObject::connect(both, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(true); });
        return dialog;
    });
    co_return answer && answer->toBool();
}

} // namespace

// Spaces at the ends and letter case do not matter: " purge " becomes "PURGE" and matches, "purge
// all" does not. Used both to enable the button and to check the click.
bool purgeConfirmMatches(const QString &typed)
{
    return typed.trimmed().toUpper() == QLatin1StringView("PURGE");
}

QString recycleBinEntryDetail(const RecycleBinEntry &entry)
{
    return entry.subtitle + QStringLiteral(" \u00b7 deleted ") + formatIstDate(entry.deletedAt);
}

// Shared by the single and the full purge, which differ in title and message. Yields true only
// from the Purge button with the word typed; Cancel and an empty answer give false.
QCoro::Task<bool> showPurgeConfirm(QWidget *parent, QString title, QString message)
{
    const auto answer = co_await showResponsiveDialog(parent, [&](QWidget *window) {
        auto *dialog = new AppDialog(title, window);
        auto *body = new QWidget(dialog);
        body->setObjectName(QStringLiteral("purgeConfirmDialog"));
        auto *layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel *text =
            makeLabel(message, TextSlot::BodyMedium, body, QStringLiteral("purgeConfirmMessage"));
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addWidget(
            makeMutedLabel(QStringLiteral("Type PURGE to confirm. This cannot be undone."),
                           TextSlot::BodySmall, body));
        auto *field = new QLineEdit(body);
        field->setObjectName(QStringLiteral("purge_confirm_field"));
        field->setPlaceholderText(QStringLiteral("PURGE"));
        capitaliseWhileTyping(field, true);
        layout->addWidget(field);
        dialog->setContent(body);
        QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                                QStringLiteral("purge_confirm_cancel"));
        QPushButton *purge = dialog->addAction(QStringLiteral("Purge"), ButtonVariant::Filled,
                                               QStringLiteral("purge_confirm_button"));
        const ColorScheme &scheme = appThemeOf(dialog->palette()).scheme;
        purge->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                 .arg(cssColor(scheme.error), cssColor(scheme.onError)));
        // The field starts empty, so the button starts disabled and follows each edit from then
        // on.
        purge->setEnabled(false);
        QObject::connect(field, &QLineEdit::textChanged, purge, [purge](const QString &typed) {
            purge->setEnabled(purgeConfirmMatches(typed));
        });
        QObject::connect(cancel, &QPushButton::clicked, dialog,
                         [dialog] { dialog->finishWith(false); });
        QObject::connect(purge, &QPushButton::clicked, dialog, [dialog, field] {
            if (purgeConfirmMatches(field->text()))
                dialog->finishWith(true);
        });
        return dialog;
    });
    co_return answer && answer->toBool();
}

RecycleBinScreen::RecycleBinScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_list(new ListScreen(this))
{
    setObjectName(QStringLiteral("recycleBinScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    const ColorScheme &scheme = appThemeOf(palette()).scheme;

    ListScreenSetup<RecycleBinEntry> setup;
    setup.title = QStringLiteral("Recycle bin");
    setup.searchHint = QStringLiteral("Search deleted records\u2026");
    // The order matters: after "All" the names must follow the values of RecycleBinType, because
    // matches below compares the type with the filter index minus one.
    setup.filters = {QStringLiteral("All"),      QStringLiteral("Invoices"),
                     QStringLiteral("Payments"), QStringLiteral("Parties"),
                     QStringLiteral("Items"),    QStringLiteral("Expenses"),
                     QStringLiteral("Templates")};
    setup.buttons = {{QStringLiteral("Purge all"), QStringLiteral("deleteForever"), false,
                      QStringLiteral("purge_all_button"), [this] { purgeAll(); }}};

    TableColumnSpec<RecycleBinEntry> title;
    title.label = QStringLiteral("Record");
    title.cell = [](const RecycleBinEntry &e) { return e.title; };
    title.sortKey = [](const RecycleBinEntry &e) { return SortKey(e.title.toLower()); };
    TableColumnSpec<RecycleBinEntry> detail;
    detail.label = QStringLiteral("Details");
    detail.cell = [](const RecycleBinEntry &e) { return recycleBinEntryDetail(e); };
    // Sorts by the time of deletion, though the cell shows the subtitle first.
    detail.sortKey = [](const RecycleBinEntry &e) { return SortKey(e.deletedAt); };
    // The colour is copied into the lambda, since scheme is a local reference and the lambda is
    // kept for use after the constructor has returned.
    detail.colour = [muted = scheme.onSurfaceVariant](const RecycleBinEntry &) {
        return std::optional<QColor>(muted);
    };
    setup.table.columns = {title, detail};
    setup.table.rowActions = [this, icons = std::array<QIcon, 2>{
                                        appIcon(QStringLiteral("restore"), scheme.onSurface),
                                        appIcon(QStringLiteral("deleteForever"),
                                                scheme.error)}](const RecycleBinEntry &entry) {
        // Each action holds its own copy of the entry, so a later change of the list cannot alter
        // which record it acts on.
        return QList<RowAction>{
            {icons[0], QStringLiteral("Restore"), [this, entry] { restore(entry); }},
            {icons[1], QStringLiteral("Purge permanently"), [this, entry] { purge(entry); }, true},
        };
    };
    setup.table.maxActions = 2;
    // Filter 0 lets each type through; filter 2, "Payments", keeps entries whose type has the
    // value 1. The query is compared with lower-cased text, so it has to arrive in lower case
    // already. The deletion date shown in the details is not searched.
    setup.matches = [](const RecycleBinEntry &entry, int filter, const QString &query) {
        if (filter > 0 && static_cast<int>(entry.type) != filter - 1)
            return false;
        return query.isEmpty() || entry.title.toLower().contains(query) ||
               entry.subtitle.toLower().contains(query);
    };
    setup.empty = {QStringLiteral("Nothing deleted here."),
                   QStringLiteral("delete"),
                   QStringLiteral("Nothing deleted here."),
                   QString(),
                   QString(),
                   {}};
    m_list->configure(container, recycleBinEntriesProvider, std::move(setup));
}

// The branches that end in break leave a message in text for the one snack at the end; a declined
// question or a closed year returns early instead.
QCoro::Task<> RecycleBinScreen::restore(RecycleBinEntry entry)
{
    QPointer<RecycleBinScreen> self(this);
    RecycleBinService &service = m_container.read(recycleBinServiceProvider);
    QString text;
    try {
        switch (entry.type) {
        case RecycleBinType::invoice: {
            // The first try passes false, so the customer is not restored along with the invoice.
            // Just the PartyDeleted outcome goes on to the question; the others are reported and
            // end the case.
            auto first = service.restoreInvoice(entry.id, false);
            const InvoiceRestoreResult r = co_await first;
            // Tested here already, because the question below needs the screen as its parent.
            if (!self)
                co_return;
            if (r.outcome != InvoiceRestoreOutcome::PartyDeleted) {
                text = restoredInvoiceText(r.outcome);
                break;
            }
            auto ask = askRestoreCustomer(this, r.partyName.value_or(QString()));
            const bool both = co_await ask;
            if (!both || !self)
                co_return;
            // The second try passes true, to bring the customer back with the invoice. The bin may
            // have changed while the question was open, so the outcome is checked anew.
            auto second = service.restoreInvoice(entry.id, true);
            const InvoiceRestoreResult r2 = co_await second;
            text = r2.outcome == InvoiceRestoreOutcome::Restored
                       ? QStringLiteral("Invoice and customer restored.")
                       : QStringLiteral("Could not restore the invoice.");
            break;
        }
        case RecycleBinType::payment: {
            auto task = service.restorePayment(entry.id);
            const PaymentRestoreResult r = co_await task;
            text = restoredPaymentText(r.outcome);
            break;
        }
        case RecycleBinType::item: {
            auto task = service.restoreItem(entry.id);
            const ItemRestoreResult r = co_await task;
            // Said when the barcode had to go, so the change is not silent.
            text = r.message().isEmpty() ? QStringLiteral("Restored.") : r.message();
            break;
        }
        // No outcome is read from the party, expense and template calls, so getting past the wait
        // without an exception counts as restored.
        case RecycleBinType::party: {
            auto task = service.restoreParty(entry.id);
            co_await task;
            text = QStringLiteral("Restored.");
            break;
        }
        case RecycleBinType::expense: {
            auto task = service.restoreExpense(entry.id);
            co_await task;
            text = QStringLiteral("Restored.");
            break;
        }
        case RecycleBinType::template_: {
            auto task = service.restoreTemplate(entry.id);
            co_await task;
            text = QStringLiteral("Restored.");
            break;
        }
        }
    } catch (const ClosedFinancialYearException &e) {
        // A restore stopped by a closed year gets the snack made for that exception, in place of
        // text.
        if (self)
            showFyClosedSnack(this, e);
        co_return;
    }
    // The service has finished by now; without the screen there is just nowhere to report it.
    if (self)
        showSnack(this, text);
}

QCoro::Task<> RecycleBinScreen::purge(RecycleBinEntry entry)
{
    QPointer<RecycleBinScreen> self(this);
    auto confirm = showPurgeConfirm(
        this, QStringLiteral("Purge permanently?"),
        QStringLiteral("Permanently deletes \u201c") + entry.title +
            QStringLiteral("\u201d and any deleted lines, charges or payments under it. It cannot "
                           "be restored."));
    const bool confirmed = co_await confirm;
    if (!confirmed || !self)
        co_return;
    // A false result is reported as a record still in use, and the snack names what to purge
    // first.
    auto task = m_container.read(recycleBinServiceProvider).purgeEntry(entry);
    const bool purged = co_await task;
    if (self) {
        showSnack(this, purged
                            ? QStringLiteral("Purged.")
                            : QStringLiteral("Cannot purge yet \u2014 purge the invoices/payments "
                                             "that use it first."));
    }
}

QCoro::Task<> RecycleBinScreen::purgeAll()
{
    QPointer<RecycleBinScreen> self(this);
    // Says how many records of which kinds go, so nobody purges a bin they did not look in.
    QStringList kinds;
    int total = 0;
    // Both levels must be present before the rows can be counted; otherwise total stays 0 and the
    // message keeps the general wording.
    if (const auto &rows = m_container.read(recycleBinEntriesProvider).value(); rows && *rows) {
        // Indexed by the value of RecycleBinType, singular first. The order must match the enum,
        // and a new type needs a row here, because counts takes its size from this table and is
        // indexed by the same value.
        const char *names[][2] = {{"invoice", "invoices"}, {"payment", "payments"},
                                  {"party", "parties"},    {"item", "items"},
                                  {"expense", "expenses"}, {"template", "templates"}};
        int counts[std::size(names)] = {};
        for (const RecycleBinEntry &entry : **rows)
            ++counts[static_cast<std::size_t>(entry.type)];
        // With two invoices and one party, kinds becomes "2 invoices" and "1 party" and total
        // becomes 3, so the message says "the 3 records in the recycle bin (2 invoices, 1 party)".
        // Kinds with no records are left out.
        for (std::size_t k = 0; k < std::size(names); ++k) {
            if (counts[k] > 0)
                kinds << QString::number(counts[k]) + QLatin1Char(' ') +
                             QString::fromLatin1(names[k][counts[k] == 1 ? 0 : 1]);
            total += counts[k];
        }
    }
    QString what = QStringLiteral("every record in the recycle bin");
    if (total > 0)
        what = QStringLiteral("the ") + QString::number(total) +
               (total == 1 ? QStringLiteral(" record") : QStringLiteral(" records")) +
               QStringLiteral(" in the recycle bin (") + kinds.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    auto confirm = showPurgeConfirm(
        this, QStringLiteral("Purge everything in the bin?"),
        QStringLiteral("Permanently deletes ") + what +
            QStringLiteral(", with their deleted lines, charges and payments. They cannot be "
                           "restored."));
    const bool confirmed = co_await confirm;
    if (!confirmed || !self)
        co_return;
    // purgeAll() is given no list, so the counts in the question describe the rows loaded before
    // it was asked, while the snack reports the number the service returns.
    auto task = m_container.read(recycleBinServiceProvider).purgeAll();
    const int n = co_await task;
    if (self) {
        showSnack(this, n > 0 ? QStringLiteral("Purged ") + QString::number(n) +
                                    QStringLiteral(" record(s).")
                              : QStringLiteral("Nothing to purge."));
    }
}

} // namespace tarsin
