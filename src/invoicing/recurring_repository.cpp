/*
 * Stores recurring invoice templates and turns the due ones into sale invoices. The
 * future-returning methods hand their work to the database through m_db.run, while the static ones
 * work on a given Connection and hold the schedule rules. A run reads the template, asks
 * notDueReason, builds a bill from the template lines, creates the invoice and moves the due date
 * on. Skipping a run only moves the date.
 */
#include "invoicing/recurring_repository.h"

#include "database/app_database.h"
#include "invoicing/invoice_repository.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"
#include "parties/party_state_code.h"
#include "shared/gstin.h"
#include "shared/invalid_argument_error.h"
#include "shared/single_line_text.h"
#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

void checkInterval(std::int64_t intervalDays)
{
    if (intervalDays < 1) {
        throw InvalidArgumentError(QStringLiteral("intervalDays"), QString::number(intervalDays),
                                   QStringLiteral("The interval must be 1 or more"));
    }
}

// No day at all is valid: a monthly schedule then takes the day from the date it steps from.
void checkDayOfMonth(const std::optional<std::int64_t> &dayOfMonth)
{
    if (dayOfMonth && (*dayOfMonth < 1 || *dayOfMonth > 31)) {
        throw InvalidArgumentError(QStringLiteral("dayOfMonth"), QString::number(*dayOfMonth),
                                   QStringLiteral("The day of month must lie in 1-31"));
    }
}

void checkLines(const std::vector<InvoiceTemplateLinesCompanion> &lines)
{
    if (lines.empty()) {
        throw InvalidArgumentError(QStringLiteral("lines"), QStringLiteral("[]"),
                                   QStringLiteral("A recurring template needs at least one line"));
    }
}

QString checkedName(const QString &name)
{
    // The emptiness test runs on what storedName gives back, not on the typed text, while the
    // error carries the name as typed.
    const QString trimmed = storedName(name, QStringLiteral("Template name"));
    if (trimmed.isEmpty()) {
        throw InvalidArgumentError(QStringLiteral("name"), name,
                                   QStringLiteral("A template needs a name"));
    }
    return trimmed;
}

// No party, an id that finds no party and a party without a state code all give nothing, so the
// caller cannot tell them apart.
std::optional<QString> stateCodeOfParty(Connection &connection, std::optional<std::int64_t> partyId)
{
    if (!partyId)
        return std::nullopt;
    const auto party = PartiesDao(connection).getPartyById(*partyId);
    return party ? partyStateCode(*party) : std::nullopt;
}

// The template keeps description, quantity, price, discount and GST rate; unit, HSN code and
// cess belong to the item and are taken from it as it is now.
InvoiceLineDraft draftOfLine(ItemsDao &items, const InvoiceTemplateLine &line)
{
    InvoiceLineDraft draft;
    draft.description = line.description;
    draft.quantityMilli = line.quantityMilli;
    draft.ratePaise = line.unitPricePaise;
    draft.taxRateBps = line.taxRateBps;
    draft.cessRateBps = line.cessRateBps;
    draft.itemId = line.itemId;
    draft.baseQuantityMilli = line.quantityMilli;
    draft.discountPaise = line.discountPaise;
    draft.priceIsInclusive = line.priceIsInclusive;
    // Without an item, or when the id finds none, the draft keeps the line's own cess rate and the
    // unit and HSN code a new draft starts with.
    if (line.itemId) {
        if (const auto item = items.getById(*line.itemId)) {
            draft.unit = item->unit;
            draft.hsnCode = item->hsnCode;
            draft.cessRateBps = item->cessRateBps;
        }
    }
    return draft;
}

} // namespace

RecurringRepository::RecurringRepository(AppDatabase &db)
    : m_db(db)
{
}

QFuture<InvoiceTemplate> RecurringRepository::createTemplate(
    QString name, std::optional<std::int64_t> partyId, std::optional<QString> notes,
    RecurringFrequency frequency, std::int64_t intervalDays, std::optional<std::int64_t> dayOfMonth,
    std::int64_t nextDue, std::optional<std::int64_t> endDate,
    std::optional<std::int64_t> maxOccurrences, std::vector<InvoiceTemplateLinesCompanion> lines)
{
    // The checks come before m_db.run, so bad input throws straight out of this call and not
    // through the returned future.
    checkInterval(intervalDays);
    checkDayOfMonth(dayOfMonth);
    checkLines(lines);
    InvoiceTemplatesCompanion templ;
    templ.name = checkedName(name);
    templ.partyId = partyId;
    // Notes made of blanks only are stored as none; other notes keep their outer spaces.
    templ.notes = notes && !notes->trimmed().isEmpty() ? notes : std::nullopt;
    templ.frequency = recurringFrequencyName(frequency);
    templ.intervalDays = intervalDays;
    templ.dayOfMonth = dayOfMonth;
    templ.nextDueUtcMillis = nextDue;
    templ.endDateUtcMillis = endDate;
    templ.maxOccurrences = maxOccurrences;
    return m_db.run([templ, lines = std::move(lines)](Connection &c) {
        return InvoiceTemplatesDao(c).insertTemplateWithLines(templ, lines);
    });
}

QFuture<bool> RecurringRepository::updateTemplate(std::int64_t id,
                                                  InvoiceTemplatesCompanion changes)
{
    // Only fields present in changes are checked, so a partial update passes without the others.
    // The name is replaced by its checked form before the lambda takes the companion.
    if (changes.intervalDays.isPresent())
        checkInterval(changes.intervalDays.value());
    if (changes.dayOfMonth.isPresent())
        checkDayOfMonth(changes.dayOfMonth.value());
    if (changes.name.isPresent())
        changes.name = checkedName(changes.name.value());
    return m_db.run([id, changes = std::move(changes)](Connection &c) {
        return InvoiceTemplatesDao(c).updateTemplate(id, changes);
    });
}

QFuture<void>
RecurringRepository::replaceTemplateLines(std::int64_t id,
                                          std::vector<InvoiceTemplateLinesCompanion> lines)
{
    return m_db.run([id, lines = std::move(lines)](Connection &c) {
        InvoiceTemplatesDao(c).replaceTemplateLines(id, lines);
    });
}

QFuture<void>
RecurringRepository::saveTemplateChanges(std::int64_t id, InvoiceTemplatesCompanion changes,
                                         std::vector<InvoiceTemplateLinesCompanion> lines)
{
    if (changes.intervalDays.isPresent())
        checkInterval(changes.intervalDays.value());
    if (changes.dayOfMonth.isPresent())
        checkDayOfMonth(changes.dayOfMonth.value());
    if (changes.name.isPresent())
        changes.name = checkedName(changes.name.value());
    checkLines(lines);
    return m_db.run([id, changes = std::move(changes), lines = std::move(lines)](Connection &c) {
        c.transaction([&] {
            InvoiceTemplatesDao templates(c);
            // Looked up inside the transaction and before the first write, so no lines are stored
            // for a template that was deleted while the editor was open.
            if (!templates.getTemplateWithLines(id))
                throw InvalidStateError(QStringLiteral("This template no longer exists."));
            templates.updateTemplate(id, changes);
            templates.replaceTemplateLines(id, lines);
        });
    });
}

QFuture<std::optional<TemplateWithLines>> RecurringRepository::getTemplateWithLines(std::int64_t id)
{
    return m_db.run(
        [id](Connection &c) { return InvoiceTemplatesDao(c).getTemplateWithLines(id); });
}

QFuture<bool> RecurringRepository::softDeleteTemplate(std::int64_t id)
{
    return m_db.run([id](Connection &c) { return InvoiceTemplatesDao(c).softDeleteTemplate(id); });
}

QFuture<void> RecurringRepository::setTemplatePaused(std::int64_t id, bool paused)
{
    return m_db.run(
        [id, paused](Connection &c) { InvoiceTemplatesDao(c).setTemplatePaused(id, paused); });
}

QFuture<std::vector<RecurringDue>> RecurringRepository::dueTemplates(std::int64_t now)
{
    return m_db.run([now](Connection &c) { return dueTemplates(c, now); });
}

QFuture<void> RecurringRepository::skipTemplateOccurrence(std::int64_t id, std::int64_t runDate)
{
    return m_db.run([id, runDate](Connection &c) {
        // An id that finds nothing is passed over in silence. The false keeps a skipped run out of
        // occurrencesGenerated, so a template limited to 3 invoices can still raise 3 after a
        // skip.
        if (const auto found = InvoiceTemplatesDao(c).getTemplateWithLines(id))
            advanceTemplateSchedule(c, found->templ, runDate, false);
    });
}

// runDate comes before id here but after it in skipTemplateOccurrence. Both are std::int64_t, so a
// call with the two swapped still compiles.
QFuture<Invoice> RecurringRepository::createInvoiceFromTemplate(std::int64_t runDate,
                                                                std::int64_t id)
{
    return m_db.run(
        [runDate, id](Connection &c) { return createInvoiceFromTemplate(c, runDate, id); });
}

std::optional<QString> RecurringRepository::notDueReason(const InvoiceTemplate &templ,
                                                         std::int64_t runDate)
{
    // The order of the tests decides which reason is shown: a template both paused and ended is
    // reported as paused.
    if (templ.isPaused)
        return QStringLiteral("This recurring invoice is paused.");
    // With a limit of 3, the template has ended once occurrencesGenerated is 3. The end date is
    // inclusive and compared by IST date, so a run due on the end date itself still goes ahead.
    if ((templ.maxOccurrences && templ.occurrencesGenerated >= *templ.maxOccurrences) ||
        (templ.endDateUtcMillis && !isOnOrBefore(templ.nextDueUtcMillis, *templ.endDateUtcMillis)))
        return QStringLiteral("This recurring invoice has ended.");
    // Compared in milliseconds, not by date. Due dates made by nextOccurrence are 00:00 IST, so
    // such a run is due from the start of its day.
    if (templ.nextDueUtcMillis > runDate)
        return QStringLiteral("This recurring invoice is not due yet.");
    return std::nullopt;
}

std::vector<RecurringDue> RecurringRepository::dueTemplates(Connection &connection,
                                                            std::int64_t now)
{
    std::vector<RecurringDue> due;
    for (InvoiceTemplate &templ : InvoiceTemplatesDao(connection).templatesDueBy(now)) {
        // Whatever the query returns is put through the rule a run uses, so the list does not
        // offer a template that would be refused at the same moment.
        if (notDueReason(templ, now))
            continue;
        const RecurringFrequency frequency = parseRecurringFrequency(templ.frequency);
        // Worked out before templ is moved into the list, because the move may empty its fields.
        const int missed = missedOccurrences(templ.nextDueUtcMillis, now, frequency,
                                             templ.intervalDays, templ.dayOfMonth);
        due.push_back({std::move(templ), missed});
    }
    return due;
}

// One call passes every date up to runDate, however many were missed: a daily template due on 1
// March and run on 3 March moves to 4 March, and its count rises by 1 only when generated is set.
// The new count builds on templ.occurrencesGenerated, so templ must be freshly read.
void RecurringRepository::advanceTemplateSchedule(Connection &connection,
                                                  const InvoiceTemplate &templ,
                                                  std::int64_t runDate, bool generated)
{
    const std::int64_t next =
        nextDueAfterRun(templ.nextDueUtcMillis, runDate, parseRecurringFrequency(templ.frequency),
                        templ.intervalDays, templ.dayOfMonth);
    InvoiceTemplatesDao dao(connection);
    if (generated)
        dao.recordTemplateRun(templ.id, next, templ.occurrencesGenerated + 1);
    else
        dao.setTemplateNextDue(templ.id, next);
}

Invoice RecurringRepository::createInvoiceFromTemplate(Connection &connection, std::int64_t runDate,
                                                       std::int64_t id)
{
    return connection.transaction([&] {
        const auto found = InvoiceTemplatesDao(connection).getTemplateWithLines(id);
        if (!found) {
            throw InvalidStateError(QStringLiteral("Recurring template ") + QString::number(id) +
                                    QStringLiteral(" not found"));
        }
        const InvoiceTemplate &templ = found->templ;
        // Checked inside the transaction, so a run raised twice or a template paused meanwhile
        // writes nothing.
        if (const auto reason = notDueReason(templ, runDate))
            throw InvalidStateError(*reason);
        BillInput bill;
        bill.partyStateCode = stateCodeOfParty(connection, templ.partyId);
        // The party's own state doubles as the place of supply; both stay empty when that state is
        // not known.
        bill.placeOfSupply = bill.partyStateCode;
        bill.date = runDate;
        bill.partyId = templ.partyId;
        ItemsDao items(connection);
        for (const InvoiceTemplateLine &line : found->lines)
            bill.lines.push_back(draftOfLine(items, line));
        const Invoice invoice = InvoiceRepository::createInvoiceDocument(
            connection, InvoiceRepository::saleInput(std::move(bill), templ.notes, false));
        // Moving the due date past the run day is what stops a repeat. A monthly template for day
        // 5, due and run on 5 March, moves to 5 April, so a second call for 5 March ends at
        // notDueReason.
        advanceTemplateSchedule(connection, templ, runDate, true);
        return invoice;
    });
}

} // namespace tarsin
