/*
 * Follows a recurring invoice from its schedule to the bill it raises. The first tests cover the
 * plain date functions; the fixture tests then run RecurringRepository on a Shop database, where a
 * template is created, listed as due, billed or skipped, and moved on to its next run. Raising a
 * bill and moving the schedule must succeed or fail together, and several tests check what is left
 * after a refusal. Days are IST days: istDay gives the midnight that starts one, in UTC
 * milliseconds. The last test checks when the providers see new templates.
 */
#include "database/app_database_provider.h"
#include "database/change_set_writer.h"
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/invoicing_providers.h"
#include "invoicing/recurring_repository.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"
#include "shared/clock.h"
#include "shared/invalid_argument_error.h"
#include "shared/providers/provider_container.h"
#include "shared/user_facing_error.h"
#include "support/temp_app_folder.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// One unit at 100 rupees by default, as quantities are in thousandths and prices in paise. Without
// an item id the line is free text, and the bill has no item to take a unit or cess rate from.
InvoiceTemplateLinesCompanion templateLine(const QString &description,
                                           std::optional<std::int64_t> itemId,
                                           std::int64_t qtyMilli = 1000, std::int64_t price = 10000)
{
    InvoiceTemplateLinesCompanion line;
    line.description = description;
    line.itemId = itemId;
    line.quantityMilli = qtyMilli;
    line.unitPricePaise = price;
    line.discountPaise = 0;
    line.taxRateBps = 1800;
    line.priceIsInclusive = false;
    line.cessRateBps = 2500; // the editor never sends one; the store must not keep it
    return line;
}

// Starts as a daily run without an end, so a test names only what it changes. The tests use
// designated initialisers, which must follow the order of these members.
struct Schedule
{
    RecurringFrequency frequency = RecurringFrequency::Daily;
    std::int64_t interval = 1;
    std::optional<std::int64_t> dayOfMonth{};
    std::optional<std::int64_t> endDate{};
    std::optional<std::int64_t> maxOccurrences{};
};

class Recurring : public ::testing::Test
{
protected:
    // The padded name lets the tests see that the store trims it. nextDue becomes the first run as
    // given; nothing is generated here, even when it lies in the past.
    InvoiceTemplate addTemplate(std::int64_t nextDue, const Schedule &schedule = {},
                                std::vector<InvoiceTemplateLinesCompanion> lines = {templateLine(
                                    QStringLiteral("Rent"), std::nullopt)},
                                std::optional<std::int64_t> partyId = std::nullopt)
    {
        return shop.wait(recurring.createTemplate(
            QStringLiteral(" Monthly rent "), partyId, QStringLiteral("Thank you"),
            schedule.frequency, schedule.interval, schedule.dayOfMonth, nextDue, schedule.endDate,
            schedule.maxOccurrences, std::move(lines)));
    }
    std::vector<RecurringDue> due(std::int64_t now)
    {
        return shop.wait(recurring.dueTemplates(now));
    }
    // Works only for a template that has not been deleted, since the lookup finds nothing for a
    // deleted one and the result is dereferenced unchecked.
    InvoiceTemplate stored(std::int64_t id)
    {
        return shop.wait(recurring.getTemplateWithLines(id))->templ;
    }

    // Must stay above the repository, because members are built in order of declaration and the
    // repository is handed this shop's database.
    Shop shop;
    RecurringRepository recurring{shop.db()};
};

} // namespace

TEST(RecurringSchedule, NextOccurrenceFollowsTheCalendar)
{
    const auto Daily = RecurringFrequency::Daily;
    const auto Weekly = RecurringFrequency::Weekly;
    const auto Monthly = RecurringFrequency::Monthly;
    struct Case
    {
        const char *name;
        std::int64_t from;
        // The wanted day is kept apart from the last run because short months cut it down. With
        // day 31, 31 January goes to 28 February and then back to 31 March. Without it, the day of
        // the last run is all there is, so 28 February leads to 28 March.
        std::optional<std::int64_t> dayOfMonth;
        RecurringFrequency frequency;
        // Counts days for daily and weeks for weekly schedules: 1 March by 2 weeks gives 15 March.
        // Monthly schedules ignore it, so the leap year row passes 5 and still lands in the next
        // month. A value below 1 acts as 1, because a run that stayed on its date would be due
        // forever.
        std::int64_t interval;
        std::int64_t expected;
    } cases[] = {
        {"daily", istDay(2026, 2, 28), {}, Daily, 1, istDay(2026, 3, 1)},
        {"daily by 3", istDay(2025, 12, 30), {}, Daily, 3, istDay(2026, 1, 2)},
        {"weekly by 2", istDay(2026, 3, 1), {}, Weekly, 2, istDay(2026, 3, 15)},
        {"day 31 into February", istDay(2026, 1, 31), 31, Monthly, 1, istDay(2026, 2, 28)},
        {"day 31 into a leap February", istDay(2028, 1, 31), 31, Monthly, 5, istDay(2028, 2, 29)},
        {"day 31 back to 31", istDay(2026, 2, 28), 31, Monthly, 1, istDay(2026, 3, 31)},
        {"day 31 into April", istDay(2026, 3, 31), 31, Monthly, 1, istDay(2026, 4, 30)},
        {"no day keeps the last run's", istDay(2026, 2, 28), {}, Monthly, 1, istDay(2026, 3, 28)},
        {"December to January", istDay(2025, 12, 15), {}, Monthly, 1, istDay(2026, 1, 15)},
        {"time of day does not matter",
         istDay(2026, 5, 4) + 23 * 3'600'000,
         {},
         Daily,
         1,
         istDay(2026, 5, 5)},
        {"an interval below 1 still moves on",
         istDay(2026, 5, 4),
         {},
         Daily,
         0,
         istDay(2026, 5, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextOccurrence(c.from, c.dayOfMonth, c.frequency, c.interval), c.expected);
    }
}

TEST(RecurringSchedule, DatesCompareByTheirIstDay)
{
    // 20:00 UTC plus 5:30 hours is 01:30 on 1 April in IST, so this instant belongs to April
    // although its UTC date is still in March.
    const std::int64_t march31At2000Utc =
        QDateTime(QDate(2026, 3, 31), QTime(20, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_TRUE(isOnOrBefore(istDay(2026, 4, 1), march31At2000Utc)); // 01:30 IST on 1 April
    // One millisecond before IST midnight is still 31 March, a day earlier than the other instant.
    EXPECT_FALSE(isOnOrBefore(march31At2000Utc, istDay(2026, 4, 1) - 1));
    // Runs fell on 1, 2, 3 and 4 May. One of them is the run to raise now, and the other three
    // count as missed.
    EXPECT_EQ(missedOccurrences(istDay(2026, 5, 1), istDay(2026, 5, 4) + 1,
                                RecurringFrequency::Daily, 1, {}),
              3);
    EXPECT_EQ(
        missedOccurrences(istDay(2026, 5, 4), istDay(2026, 5, 4), RecurringFrequency::Daily, 1, {}),
        0);
    // A run that lies ahead gives 0, not a negative count.
    EXPECT_EQ(
        missedOccurrences(istDay(2026, 5, 9), istDay(2026, 5, 4), RecurringFrequency::Daily, 1, {}),
        0);
    EXPECT_EQ(recurringDueBannerText(1),
              QStringLiteral("1 recurring invoice due — click to review."));
    EXPECT_EQ(recurringDueBannerText(2),
              QStringLiteral("2 recurring invoices due — click to review."));
}

TEST_F(Recurring, TheDueListLeavesOutPausedEndedAndFutureTemplates)
{
    const std::int64_t today = istDay(2025, 6, 10);
    const std::int64_t now = today + 9 * 3'600'000;
    const InvoiceTemplate fresh = addTemplate(today);
    const InvoiceTemplate late = addTemplate(istDay(2025, 6, 7));
    // Has a cap with nothing generated yet, so it is still due. Its id is not kept: the capped
    // template is added right after it, and the expected list finds this one as capped.id - 1.
    addTemplate(today, {.maxOccurrences = 3});
    const InvoiceTemplate capped = addTemplate(today, {.maxOccurrences = 3});
    // The end date is inclusive, so a run on that very day still counts.
    const InvoiceTemplate lastDay = addTemplate(today, {.endDate = today});
    const InvoiceTemplate paused = addTemplate(today);
    shop.wait(recurring.setTemplatePaused(paused.id, true));
    // Overdue, but its run of 9 June lies after the end on 8 June, so it must stay off the list.
    addTemplate(istDay(2025, 6, 9), {.endDate = istDay(2025, 6, 8)});
    addTemplate(today + 86'400'000);
    // Sets the counter directly, which uses up the cap of 3 without raising three bills first.
    shop.run([&](Connection &c) {
        c.execute(
            QStringLiteral("UPDATE invoice_templates SET occurrences_generated = 3 WHERE id = ?"),
            {capped.id});
    });

    const auto list = due(now);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().templ.id, late.id); // earliest run first
    std::vector<std::pair<std::int64_t, int>> seen;
    for (const RecurringDue &entry : list)
        seen.emplace_back(entry.templ.id, entry.missedCount);
    // Several templates share the same run date, so the comparison goes by id and leaves their
    // order open. The late one has missed 3, from 7 to 10 June.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, int>>{
                        {fresh.id, 0}, {late.id, 3}, {capped.id - 1, 0}, {lastDay.id, 0}}));
    EXPECT_EQ(fresh.name, QStringLiteral("Monthly rent"));

    // One row with an unknown frequency makes the whole list fail, so a damaged template is
    // noticed and does not just vanish from the list.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("UPDATE invoice_templates SET frequency = 'yearly' WHERE id = ?"),
                  {fresh.id});
    });
    EXPECT_THROW(due(now), InvalidStateError);
}

TEST_F(Recurring, GeneratingRaisesOneInvoiceFromTheLiveItemsAndMovesTheScheduleOn)
{
    // The first two digits of the GSTIN are a state code, and the bill below takes its place of
    // supply, 27, from them.
    const std::int64_t party =
        shop.addParty(QStringLiteral("Tenant"), std::nullopt, QStringLiteral("27AAAPL1234C1Z5"));
    // Unit, HSN code and cess rate are set only on the item, while templateLine sends a cess of
    // 2500. Finding 100 on the bill shows that it reads the item as it is now, not the template
    // line.
    const Item tiles = shop.addItem(QStringLiteral("Tiles"), 100'000, [](ItemFields &f) {
        f.unit = QStringLiteral("box");
        f.hsnCode = QStringLiteral("6907");
        f.cessRateBps = 100;
    });
    const std::int64_t threeDaysAgo = istDay(2025, 5, 29);
    const InvoiceTemplate templ =
        addTemplate(threeDaysAgo, {},
                    {templateLine(QStringLiteral("Tiles"), tiles.id, 2000),
                     templateLine(QStringLiteral("Rent"), std::nullopt)},
                    party);
    const std::int64_t now = istDay(2025, 6, 1) + 10 * 3'600'000;

    // The template is three days late, yet one call raises one bill, dated now and not on the day
    // it was due.
    const Invoice invoice = shop.wait(recurring.createInvoiceFromTemplate(now, templ.id));
    EXPECT_EQ(invoice.invoiceDate, now);
    EXPECT_EQ(invoice.notes, QStringLiteral("Thank you"));
    EXPECT_EQ(invoice.partyId, party);
    EXPECT_EQ(invoice.placeOfSupplyStateCode, QStringLiteral("27"));
    EXPECT_TRUE(invoice.isInterstate);
    const auto lines = shop.run([&](Connection &c) {
        return c.select<InvoiceLinesTable>(
            QStringLiteral("SELECT * FROM invoice_lines ORDER BY id"));
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].unit, QStringLiteral("box"));
    EXPECT_EQ(lines[0].hsnCode, QStringLiteral("6907"));
    EXPECT_EQ(lines[0].cessRateBps, 100);
    EXPECT_EQ(lines[0].baseQuantityMilli, 2000);
    // A line without an item falls back to pcs and no cess, even though templateLine sent a rate.
    EXPECT_EQ(lines[1].unit, QStringLiteral("pcs"));
    EXPECT_EQ(lines[1].cessRateBps, 0);
    EXPECT_EQ(shop.stockOf(tiles.id), 98'000);

    const InvoiceTemplate after = stored(templ.id);
    // The schedule goes from 29 May past today to 2 June in one move and counts a single
    // occurrence. Missed runs are passed over, so nothing is due any more at the same instant.
    EXPECT_EQ(after.nextDueUtcMillis, istDay(2025, 6, 2));
    EXPECT_EQ(after.occurrencesGenerated, 1);
    EXPECT_EQ(after.lastGeneratedUtcMillis, now);
    EXPECT_TRUE(due(now).empty());

    // Skipping moves the run past the given day as well, from 2 to 5 June, but raises no bill and
    // so leaves the count at 1. A skip does not use up a capped schedule.
    shop.wait(recurring.skipTemplateOccurrence(templ.id, istDay(2025, 6, 4)));
    EXPECT_EQ(stored(templ.id).nextDueUtcMillis, istDay(2025, 6, 5));
    EXPECT_EQ(stored(templ.id).occurrencesGenerated, 1);
    EXPECT_EQ(shop.count(QStringLiteral(
                  "SELECT COUNT(*) FROM invoice_template_lines WHERE cess_rate_bps <> 0")),
              0);
    EXPECT_STOCK_INVARIANT(shop.db());
}

TEST_F(Recurring, AFailedRunLeavesNeitherInvoiceNorScheduleChange)
{
    // Templates stored before lines were required, or arriving from another device.
    const InvoiceTemplate empty = shop.run([](Connection &c) {
        // Goes through the DAO because createTemplate refuses an empty list of lines, and a
        // template in this state is needed to reach the check made when billing.
        InvoiceTemplatesCompanion templ;
        templ.name = QStringLiteral("Empty");
        templ.frequency = QStringLiteral("daily");
        templ.nextDueUtcMillis = istDay(2025, 6, 1);
        return InvoiceTemplatesDao(c).insertTemplateWithLines(templ, {});
    });
    try {
        shop.wait(recurring.createInvoiceFromTemplate(istDay(2025, 6, 1), empty.id));
        FAIL() << "raised an invoice without lines";
    } catch (const UserFacingError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("A sales document needs at least one line"));
    }
    EXPECT_EQ(stored(empty.id).nextDueUtcMillis, istDay(2025, 6, 1));

    // The schedule write failing after the invoice took its number.
    const InvoiceTemplate rent = addTemplate(istDay(2025, 6, 1));
    // ABORT undoes only the failing statement, so what was written before it disappears only if
    // the whole transaction is rolled back. A TEMP trigger exists just for the connection that
    // made it, so the test relies on the repository writing through the same one.
    shop.run([](Connection &c) {
        c.execute(
            QStringLiteral("CREATE TEMP TRIGGER stuck BEFORE UPDATE OF next_due_utc_millis ON "
                           "invoice_templates BEGIN SELECT RAISE(ABORT, 'stuck'); END"));
    });
    EXPECT_ANY_THROW(shop.wait(recurring.createInvoiceFromTemplate(istDay(2025, 6, 1), rent.id)));
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 0);
    // The counter must go back along with the invoice, or the failed run would leave a gap in the
    // invoice numbers.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM document_counters")), 0);
    EXPECT_EQ(stored(rent.id).occurrencesGenerated, 0);
    try {
        shop.wait(recurring.createInvoiceFromTemplate(istDay(2025, 6, 1), 999));
        FAIL();
    } catch (const InvalidStateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Recurring template 999 not found"));
    }
}

TEST_F(Recurring, ARunThatIsNoLongerDueWritesNothing)
{
    const std::int64_t today = istDay(2025, 6, 10);
    const std::int64_t now = today + 9 * 3'600'000;
    const InvoiceTemplate rent = addTemplate(today);
    const InvoiceTemplate paused = addTemplate(today);
    shop.wait(recurring.setTemplatePaused(paused.id, true));
    const InvoiceTemplate capped = addTemplate(today, {.maxOccurrences = 1});
    shop.run([&](Connection &c) {
        c.execute(
            QStringLiteral("UPDATE invoice_templates SET occurrences_generated = 1 WHERE id = ?"),
            {capped.id});
    });
    const InvoiceTemplate ended = addTemplate(today, {.endDate = istDay(2025, 6, 9)});
    // Uses up today's run and moves the template to 11 June. A second request at the same instant,
    // such as a double click, must then be refused as not yet due.
    shop.wait(recurring.createInvoiceFromTemplate(now, rent.id));

    struct Case
    {
        const char *name;
        std::int64_t id;
        const char *message;
    } cases[] = {
        {"raised twice", rent.id, "This recurring invoice is not due yet."},
        {"paused", paused.id, "This recurring invoice is paused."},
        {"capped", capped.id, "This recurring invoice has ended."},
        {"past its end", ended.id, "This recurring invoice has ended."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read right before the attempt, because the first template has already moved on since it
        // was created.
        const InvoiceTemplate before = stored(c.id);
        try {
            shop.wait(recurring.createInvoiceFromTemplate(now, c.id));
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "raised an invoice";
        } catch (const InvalidStateError &e) {
            EXPECT_EQ(e.message(), QLatin1StringView(c.message));
        }
        EXPECT_EQ(stored(c.id).nextDueUtcMillis, before.nextDueUtcMillis);
        EXPECT_EQ(stored(c.id).occurrencesGenerated, before.occurrencesGenerated);
    }
    // The one invoice is the first, valid run; none of the refused attempts added another.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices")), 1);
}

TEST_F(Recurring, APartyOrItemATemplateStillBillsIsNotPurged)
{
    const std::int64_t party = shop.addParty(QStringLiteral("Tenant"));
    const Item tiles = shop.addItem(QStringLiteral("Tiles"), 0);
    const InvoiceTemplate templ = addTemplate(
        istDay(2025, 6, 1), {}, {templateLine(QStringLiteral("Tiles"), tiles.id)}, party);
    // Marks both rows as deleted and then asks each DAO to remove its row for good, returning
    // whether it did. It can run again at the end because a refused purge leaves the rows in
    // place.
    const auto purge = [&] {
        return shop.run([&](Connection &c) {
            c.execute(QStringLiteral("UPDATE parties SET deleted_at = 1 WHERE id = ?"), {party});
            c.execute(QStringLiteral("UPDATE items SET deleted_at = 1 WHERE id = ?"), {tiles.id});
            return std::pair{PartiesDao(c).purgePartyIfUnused(party),
                             ItemsDao(c).purgeIfUnused(tiles.id)};
        });
    };
    // No bill exists yet, so only the template's references can be what holds the party and the
    // item back.
    EXPECT_EQ(purge(), std::pair(false, false));
    // Billing still works with the party and item marked as deleted, which is why their rows have
    // to stay while a template names them.
    EXPECT_NO_THROW(shop.wait(recurring.createInvoiceFromTemplate(istDay(2025, 6, 1), templ.id)));

    // Once the template and its bill are gone, nothing names them.
    shop.run([&](Connection &c) {
        c.execute(QStringLiteral("DELETE FROM invoice_lines"));
        c.execute(QStringLiteral("DELETE FROM stock_movements"));
        c.execute(QStringLiteral("DELETE FROM invoices"));
        c.execute(QStringLiteral("DELETE FROM invoice_template_lines"));
        c.execute(QStringLiteral("DELETE FROM invoice_templates"));
    });
    EXPECT_EQ(purge(), std::pair(true, true));
}

TEST_F(Recurring, SchedulesThatWouldNotMoveForwardAreRefused)
{
    // The store refuses 0 even though nextOccurrence would treat it as 1: the date function only
    // guards against a schedule that stands still.
    EXPECT_THROW(addTemplate(istDay(2025, 6, 1), {.interval = 0}), InvalidArgumentError);
    EXPECT_THROW(addTemplate(istDay(2025, 6, 1),
                             {.frequency = RecurringFrequency::Monthly, .dayOfMonth = 32}),
                 InvalidArgumentError);
    const InvoiceTemplate templ = addTemplate(istDay(2025, 6, 1));
    InvoiceTemplatesCompanion changes;
    changes.intervalDays = -2;
    EXPECT_THROW(shop.wait(recurring.updateTemplate(templ.id, changes)), InvalidArgumentError);
    // The same changes go through once the interval is valid, which shows that the value, not the
    // update, was refused. Names are trimmed here just as on creation.
    changes.intervalDays = 3;
    changes.name = QStringLiteral("  Rent  ");
    EXPECT_TRUE(shop.wait(recurring.updateTemplate(templ.id, changes)));
    EXPECT_EQ(stored(templ.id).name, QStringLiteral("Rent"));
    // A new interval does not move the run that is already planned.
    EXPECT_EQ(stored(templ.id).nextDueUtcMillis, istDay(2025, 6, 1));
}

TEST_F(Recurring, LinesAreReplacedAndRestoredByTheirDeletionInstant)
{
    const InvoiceTemplate templ =
        addTemplate(istDay(2025, 6, 1), {},
                    {templateLine(QStringLiteral("A"), {}), templateLine(QStringLiteral("B"), {})});
    // Lists each live line with its sort order attached, such as A0, which shows that positions
    // are numbered from 0 in the order given. A deleted template is not found and gives an empty
    // list.
    auto live = [&] {
        QStringList names;
        if (const auto found = shop.wait(recurring.getTemplateWithLines(templ.id))) {
            for (const InvoiceTemplateLine &line : found->lines)
                names.append(line.description + QString::number(line.sortOrder));
        }
        return names;
    };
    EXPECT_EQ(live(), (QStringList{QStringLiteral("A0"), QStringLiteral("B1")}));
    EXPECT_EQ(shop.count(QStringLiteral(
                             "SELECT COUNT(*) FROM invoice_template_lines WHERE template_uuid = ?"),
                         {templ.uuid}),
              2);
    // The clock must move between the replacement and the deletion. A restore brings back the
    // lines deleted at the same instant as the template; with one shared instant, the replaced A
    // and B would return beside C.
    shop.clock().advance(1000);
    shop.wait(recurring.replaceTemplateLines(templ.id, {templateLine(QStringLiteral("C"), {})}));
    EXPECT_EQ(live(), QStringList{QStringLiteral("C0")});

    shop.clock().advance(1000);
    EXPECT_TRUE(shop.wait(recurring.softDeleteTemplate(templ.id)));
    EXPECT_TRUE(live().isEmpty());
    auto dao = [&](auto f) {
        return shop.run([&](Connection &c) { return f(InvoiceTemplatesDao(c)); });
    };
    EXPECT_FALSE(
        dao([&](InvoiceTemplatesDao d) { return d.hardDeleteInTransaction(templ.id + 1); }));
    EXPECT_TRUE(
        dao([&](InvoiceTemplatesDao d) { return d.restoreTemplateInTransaction(templ.id); }));
    EXPECT_EQ(live(), QStringList{QStringLiteral("C0")});
    // Both calls report false on a live template: there is nothing to restore, and it can be
    // removed for good only after a soft delete.
    EXPECT_FALSE(dao([&](InvoiceTemplatesDao d) { return d.restoreTemplate(templ.id); }));
    EXPECT_FALSE(dao([&](InvoiceTemplatesDao d) { return d.hardDeleteTemplate(templ.id); }));

    shop.wait(recurring.softDeleteTemplate(templ.id));
    EXPECT_TRUE(dao([&](InvoiceTemplatesDao d) { return d.hardDeleteInTransaction(templ.id); }));
    // The count includes lines marked as deleted, so this also proves that the long replaced A and
    // B went with the template.
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_template_lines")), 0);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_templates")), 0);
}

TEST(RecurringProviders, TheDueListIsReadOnceUntilInvalidated)
{
    // Declared before the container so that it is destroyed after it, and the database folder
    // outlives the database in it.
    TempAppFolder folder;
    ProviderContainer container({appDatabaseProvider.overrideWith([&folder](ProviderContainer &) {
        return std::make_unique<AppDatabase>([path = folder.path()] { return path; });
    })});
    RecurringRepository &repository = container.read(recurringRepositoryProvider);
    await(repository.createTemplate(QStringLiteral("Rent"), {}, {}, RecurringFrequency::Monthly, 1,
                                    {}, nowUtcMillis(), {}, {},
                                    {templateLine(QStringLiteral("Rent"), {})}));
    // A pointer, because the provider is read again after the invalidation and a reference could
    // not be pointed at the new value.
    auto *dueList = &container.read(recurringDueProvider);
    ASSERT_TRUE(spinUntil([&] { return !dueList->isLoading(); }));
    ASSERT_TRUE(dueList->value());
    EXPECT_EQ(dueList->value()->size(), 1u);
    auto &templates = container.read(liveTemplatesProvider);
    ASSERT_TRUE(spinUntil([&] { return templates.value() && templates.value()->size() == 1; }));

    await(repository.createTemplate(QStringLiteral("Water"), {}, {}, RecurringFrequency::Daily, 1,
                                    {}, nowUtcMillis(), {}, {},
                                    {templateLine(QStringLiteral("Water"), {})}));
    // The template list follows writes by itself. Waiting until it shows both means the write has
    // been announced, so the due list still holding 1 is not merely a matter of checking too
    // early.
    EXPECT_TRUE(spinUntil([&] { return templates.value()->size() == 2; }));
    EXPECT_EQ(dueList->value()->size(), 1u);
    // Only this makes the due list read the database again, so code that adds or bills a template
    // has to invalidate it to see the change.
    container.invalidate(recurringDueProvider);
    dueList = &container.read(recurringDueProvider);
    ASSERT_TRUE(spinUntil([&] { return !dueList->isLoading(); }));
    EXPECT_EQ(dueList->value()->size(), 2u);
}
