/*
 * Exercises the template editor's state without a window: text goes in through its fields and
 * setters, and prepareSave turns it into either a TemplateSaveRequest or a refusal message. The
 * editor tests check both outcomes, and load for the way back from stored values to text. The
 * store test then follows a request into the database through createTemplate, and an edit through
 * load, prepareSave and saveTemplateChanges. A state built with an id is loading until load is
 * called, while one built without an id is ready at once. The last test covers the texts shown for
 * schedules and outcomes.
 */
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/recurring_repository.h"
#include "invoicing/recurring_template_editor_state.h"
#include "shared/user_facing_error.h"

#include <gtest/gtest.h>

#include "invoicing_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

RecurringTemplateEditorState namedEditor()
{
    RecurringTemplateEditorState state;
    state.name = QStringLiteral("  Rent  ");
    state.setLineDescription(0, QStringLiteral("Shop rent"));
    state.setLineFigures(0, QStringLiteral("2.5"), QStringLiteral("100"), QStringLiteral("10"));
    return state;
}

// prepareSave returns a variant whose QString alternative is the refusal. An accepted state yields
// an empty string here, which matches none of the expected messages, so a case that is wrongly
// accepted still fails.
QString refusal(const RecurringTemplateEditorState &state)
{
    const auto prepared = state.prepareSave();
    const QString *message = std::get_if<QString>(&prepared);
    return message ? *message : QString();
}

} // namespace

TEST(RecurringTemplateEditor, NewTemplateStartsWithOneLineAndReadsTypedFigures)
{
    RecurringTemplateEditorState state = namedEditor();
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.canRemoveLines());
    // The last remaining line cannot be removed. The call reports false and leaves the line in
    // place, which is why the request below still has it.
    EXPECT_FALSE(state.removeLine(0));
    const auto prepared = state.prepareSave();
    ASSERT_TRUE(std::holds_alternative<TemplateSaveRequest>(prepared));
    const TemplateSaveRequest &request = std::get<TemplateSaveRequest>(prepared);
    EXPECT_EQ(request.name, QStringLiteral("Rent"));
    EXPECT_EQ(request.frequency, RecurringFrequency::Monthly);
    EXPECT_EQ(request.intervalDays, 1);
    EXPECT_FALSE(request.dayOfMonth); // each run takes the day of the previous one
    EXPECT_FALSE(request.notes);
    ASSERT_EQ(request.lines.size(), 1u);
    const InvoiceTemplateLinesCompanion &line = request.lines[0];
    EXPECT_EQ(line.description.value(), QStringLiteral("Shop rent"));
    EXPECT_EQ(line.quantityMilli.value(), 2500);
    EXPECT_EQ(line.unitPricePaise.value(), 10000);
    EXPECT_EQ(line.discountPaise.value(), 1000);
    // namedEditor sets neither the tax rate nor the inclusive flag, so these two are what a new
    // line starts with: 1800 basis points, or 18 %, with the tax included in the price.
    EXPECT_EQ(line.taxRateBps.value(), 1800);
    EXPECT_TRUE(line.priceIsInclusive.value());

    state.addLine();
    EXPECT_TRUE(state.canRemoveLines());
    // A new line already carries a quantity, so the quantity alone cannot be what marks a line as
    // filled in.
    EXPECT_EQ(state.lines()[1].quantityText, QStringLiteral("1.0"));
    // An added line left as it came is no line at all.
    EXPECT_EQ(std::get<TemplateSaveRequest>(state.prepareSave()).lines.size(), 1u);
}

// What the editor refuses by name instead of storing something that loses or never runs.
TEST(RecurringTemplateEditor, RefusesWhatCannotBeStoredAsTyped)
{
    struct Case
    {
        const char *what;
        std::function<void(RecurringTemplateEditorState &)> change;
        QString message;
    } cases[] = {
        {"blank name", [](auto &s) { s.name = QStringLiteral("   "); },
         QStringLiteral("Name is required")},
        {"only blank lines",
         [](auto &s) {
             s.setLineDescription(0, QStringLiteral("  "));
             s.setLineFigures(0, QStringLiteral("1.0"), QStringLiteral("0.0"),
                              QStringLiteral("0.0"));
         },
         QStringLiteral("Add at least one line with a description")},
        {"figures without a description",
         [](auto &s) {
             // A line with a price but no description is refused, not dropped like an untouched
             // one, because dropping it would silently lose the 250 that was typed.
             s.addLine();
             s.setLineFigures(1, QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("0"));
         },
         QStringLiteral("Line 2 has no description")},
        {"a quantity that is no number",
         [](auto &s) {
             s.setLineFigures(0, QStringLiteral("abc"), QStringLiteral("100"), QStringLiteral("0"));
         },
         QStringLiteral("Line 1's quantity isn't a number")},
        {"interval 0", [](auto &s) { s.intervalText = QStringLiteral("0"); },
         QStringLiteral("The interval must be 1 or more")},
        {"day 32", [](auto &s) { s.dayOfMonthText = QStringLiteral("32"); },
         QStringLiteral("The day of month must be between 1 and 31")},
        {"on a date never picked", [](auto &s) { s.endMode = RecurringEndMode::OnDate; },
         QStringLiteral("Pick the end date")},
        {"after no count",
         [](auto &s) {
             s.endMode = RecurringEndMode::AfterCount;
             s.countText = QStringLiteral("x");
         },
         QStringLiteral("The number of invoices must be 1 or more")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh state for each row keeps one row's damage from reaching the next.
        RecurringTemplateEditorState state = namedEditor();
        c.change(state);
        EXPECT_EQ(refusal(state), c.message);
    }
}

TEST(RecurringTemplateEditor, IntervalAndEndFollowTheChoices)
{
    RecurringTemplateEditorState state = namedEditor();
    // Text that is no number ends up as an interval of 1 here, whereas a typed 0 is refused in the
    // test above.
    state.intervalText = QStringLiteral("abc");
    state.frequency = RecurringFrequency::Weekly;
    state.dayOfMonthText = QStringLiteral("40"); // not used unless monthly
    state.endMode = RecurringEndMode::AfterCount;
    state.countText = QStringLiteral("12");
    TemplateSaveRequest request = std::get<TemplateSaveRequest>(state.prepareSave());
    EXPECT_EQ(request.intervalDays, 1);
    EXPECT_FALSE(request.dayOfMonth);
    EXPECT_EQ(request.maxOccurrences, 12);
    // Back to never: the stored count and date are cleared, both written as NULL.
    state.endMode = RecurringEndMode::Never;
    // countText still holds 12 at this point; the end mode alone decides whether it is used.
    request = std::get<TemplateSaveRequest>(state.prepareSave());
    const InvoiceTemplatesCompanion changes = request.changes();
    // Present with no value and not present are different things: the first writes NULL, the
    // second leaves the column alone. If the cap were merely left out, a stored 12 would survive
    // the switch to never.
    EXPECT_TRUE(changes.maxOccurrences.isPresent());
    EXPECT_FALSE(changes.maxOccurrences.value());
    EXPECT_TRUE(changes.endDateUtcMillis.isPresent());
    EXPECT_FALSE(changes.endDateUtcMillis.value());
    EXPECT_FALSE(changes.nextDueUtcMillis.isPresent()); // editing never moves the next run
}

TEST(RecurringTemplateEditor, LoadsAStoredTemplate)
{
    TemplateWithLines stored;
    stored.templ.name = QStringLiteral("AMC");
    stored.templ.frequency = QStringLiteral("monthly");
    stored.templ.intervalDays = 1;
    stored.templ.dayOfMonth = 31;
    stored.templ.maxOccurrences = 12;
    // The template has both a cap and an end date. The editor can show only one end mode, and the
    // cap wins, as the AfterCount check below shows.
    stored.templ.endDateUtcMillis = istDay(2026, 1, 1);
    InvoiceTemplateLine line;
    line.description = QStringLiteral("Service");
    line.quantityMilli = 2500;
    line.unitPricePaise = 123450;
    line.discountPaise = 0;
    // Both this rate and the exclusive price differ from what a new line starts with, so finding
    // them in the request proves they came from the stored line.
    line.taxRateBps = 500;
    line.priceIsInclusive = false;
    stored.lines = {line};
    RecurringTemplateEditorState state(7);
    EXPECT_TRUE(state.isLoading());
    state.load(stored);
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.endMode, RecurringEndMode::AfterCount);
    EXPECT_EQ(state.countText, QStringLiteral("12"));
    EXPECT_EQ(state.dayOfMonthText, QStringLiteral("31"));
    ASSERT_EQ(state.lines().size(), 1u);
    EXPECT_EQ(state.lines()[0].quantityText, QStringLiteral("2.5"));
    // Amounts turn back into text without needless zeros but with at least one decimal: 123450
    // paise reads 1234.5, and 0 reads 0.0.
    EXPECT_EQ(state.lines()[0].rateText, QStringLiteral("1234.5"));
    EXPECT_EQ(state.lines()[0].discountText, QStringLiteral("0.0"));
    const TemplateSaveRequest request = std::get<TemplateSaveRequest>(state.prepareSave());
    EXPECT_EQ(request.lines[0].taxRateBps.value(), 500); // loaded lines keep their GST
    EXPECT_FALSE(request.lines[0].priceIsInclusive.value());

    // A frequency the editor does not know makes load throw; it does not fall back to another
    // schedule that a save would then store.
    stored.templ.frequency = QStringLiteral("yearly");
    RecurringTemplateEditorState broken(8);
    EXPECT_THROW(broken.load(stored), UserFacingError);
}

// The store refuses a template without lines too, and an edit of a template deleted meanwhile
// writes nothing.
TEST(RecurringTemplateStore, RefusesEmptyTemplatesAndEditsOfDeletedOnes)
{
    Shop shop;
    RecurringRepository recurring(shop.db());
    // There is no wait around this call: the empty line list is refused by createTemplate itself,
    // before there is a result to wait for.
    EXPECT_THROW(recurring.createTemplate(QStringLiteral("Empty"), {}, {},
                                          RecurringFrequency::Daily, 1, {}, istDay(2025, 6, 1), {},
                                          {}, {}),
                 UserFacingError);
    RecurringTemplateEditorState state = namedEditor();
    const TemplateSaveRequest request = std::get<TemplateSaveRequest>(state.prepareSave());
    const InvoiceTemplate templ = shop.wait(recurring.createTemplate(
        request.name, {}, {}, request.frequency, 1, {}, istDay(2025, 6, 1), {}, {}, request.lines));

    RecurringTemplateEditorState edit(templ.id);
    edit.load(*shop.wait(recurring.getTemplateWithLines(templ.id)));
    edit.name = QStringLiteral("Rent v2");
    edit.setLineDescription(0, QStringLiteral("Rent, revised"));
    const TemplateSaveRequest changed = std::get<TemplateSaveRequest>(edit.prepareSave());
    shop.wait(recurring.saveTemplateChanges(templ.id, changed.changes(), changed.lines));
    const TemplateWithLines saved = *shop.wait(recurring.getTemplateWithLines(templ.id));
    EXPECT_EQ(saved.templ.name, QStringLiteral("Rent v2"));
    // Still one line: the edited line takes the place of the old one and is not added beside it.
    ASSERT_EQ(saved.lines.size(), 1u);
    EXPECT_EQ(saved.lines[0].description, QStringLiteral("Rent, revised"));
    // The request carries no next run, so the date given at creation survives the edit.
    EXPECT_EQ(saved.templ.nextDueUtcMillis, istDay(2025, 6, 1));

    ASSERT_TRUE(shop.wait(recurring.softDeleteTemplate(templ.id)));
    // The count has no filter on deleted rows, so lines written for the deleted template would
    // show up even if they were marked as deleted too.
    const std::int64_t linesBefore =
        shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_template_lines"));
    try {
        shop.wait(recurring.saveTemplateChanges(templ.id, changed.changes(), changed.lines));
        FAIL() << "saved a deleted template";
    } catch (const UserFacingError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("This template no longer exists."));
    }
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_template_lines")),
              linesBefore);
    EXPECT_EQ(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoice_templates WHERE name = "
                                        "'Rent v2' AND deleted_at IS NOT NULL")),
              1);
}

TEST(RecurringTemplateEditor, ScheduleTexts)
{
    InvoiceTemplate templ;
    templ.frequency = QStringLiteral("daily");
    templ.intervalDays = 3;
    templ.nextDueUtcMillis = istDay(2025, 6, 4);
    templ.maxOccurrences = 10;
    templ.occurrencesGenerated = 2;
    templ.isPaused = true;
    EXPECT_EQ(templateScheduleText(templ),
              QStringLiteral("Every 3 days • Next: 04/06/2025 • 2/10 done (paused)"));
    templ.frequency = QStringLiteral("monthly");
    // The interval is still 3 from above, but the monthly text names only the day.
    templ.dayOfMonth = 5;
    // Without a cap the progress part disappears, although two occurrences are still recorded, and
    // the end date is shown in its place.
    templ.maxOccurrences.reset();
    templ.endDateUtcMillis = istDay(2025, 12, 31);
    templ.isPaused = false;
    EXPECT_EQ(templateScheduleText(templ),
              QStringLiteral("Monthly (day 5) • Next: 04/06/2025 • until 31/12/2025"));
    EXPECT_EQ(dueText(istDay(2025, 6, 1), 3), QStringLiteral("Due: 01/06/2025 (3 missed)"));
    EXPECT_EQ(dueText(istDay(2025, 6, 1), 0), QStringLiteral("Due: 01/06/2025"));
    EXPECT_EQ(createInvoiceQuestion(QStringLiteral("Rent")),
              QStringLiteral("Create invoice for \"Rent\"?"));
    EXPECT_EQ(generateAllTitle(1), QStringLiteral("Generate 1 invoice?"));
    EXPECT_EQ(generateAllOutcome(2, std::nullopt), QStringLiteral("Created 2 invoices."));
    // When a batch stops halfway, the text still tells how many invoices were created before the
    // error.
    EXPECT_EQ(generateAllOutcome(1, QStringLiteral("boom")),
              QStringLiteral("Created 1, then failed: boom"));
}
