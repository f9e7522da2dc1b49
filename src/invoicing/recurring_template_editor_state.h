#pragma once

#include "database/tables/invoice_tables.h"
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/recurring_schedule.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace tarsin {

enum class RecurringEndMode { Never, OnDate, AfterCount };

// One line of a template being edited: the texts as typed and the values read from them.
// Item, tax rate and the inclusive flag are not edited here: new lines carry 18 % GST on
// inclusive prices, loaded lines keep theirs.
struct TemplateLineDraft
{
    QString description;
    QString quantityText;
    QString rateText;
    QString discountText;
    std::optional<std::int64_t> itemId;
    std::int64_t quantityMilli = 1000;
    std::int64_t unitPricePaise = 0;
    std::int64_t discountPaise = 0;
    std::int64_t taxRateBps = 1800;
    bool priceIsInclusive = true;
};

// A new line: empty description, quantity 1, rate and discount 0 ("1.0", "0.0", "0.0").
TemplateLineDraft newTemplateLineDraft();

// A decimal text with at least one decimal: 2500 thousandths at scale 1000 is "2.5", 1000 is
// "1.0", 1234 paise at scale 100 is "12.34".
QString decimalText(std::int64_t value, std::int64_t scale);

// What a save writes, once the editor's texts passed the checks.
struct TemplateSaveRequest
{
    QString name;
    std::optional<std::int64_t> partyId;
    std::optional<QString> notes;
    RecurringFrequency frequency = RecurringFrequency::Monthly;
    std::int64_t intervalDays = 1;
    std::optional<std::int64_t> dayOfMonth;
    std::optional<std::int64_t> endDate;
    std::optional<std::int64_t> maxOccurrences;
    std::vector<InvoiceTemplateLinesCompanion> lines;

    // Every column the editor owns, none as NULL; the next run, pause flag and counters are
    // left alone.
    InvoiceTemplatesCompanion changes() const;
};

// The recurring template editor without its screen: the fields, the lines with their parsed
// values, loading a stored template, and the checks of a save. A save never drops what was
// typed: a line with figures but no description, no line at all, an interval below 1, a day
// of month outside 1-31, an end mode without its date or count are each refused by name.
class RecurringTemplateEditorState final
{
public:
    explicit RecurringTemplateEditorState(std::optional<std::int64_t> templateId = std::nullopt);

    const std::optional<std::int64_t> &templateId() const { return m_templateId; }
    bool isNew() const { return !m_templateId; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    void setSaving(bool saving) { m_saving = saving; }

    QString name;
    QString notes;
    QString intervalText = QStringLiteral("1");
    QString dayOfMonthText;
    QString countText;
    std::optional<std::int64_t> partyId;
    RecurringFrequency frequency = RecurringFrequency::Monthly;
    RecurringEndMode endMode = RecurringEndMode::Never;
    std::optional<std::int64_t> endDate;

    const std::vector<TemplateLineDraft> &lines() const { return m_lines; }
    void addLine();
    // Refused (false) while only one line is left.
    bool removeLine(std::size_t index);
    bool canRemoveLines() const { return m_lines.size() > 1; }
    void setLineDescription(std::size_t index, const QString &text);
    // Any of the three texts: all three are read again.
    void setLineFigures(std::size_t index, const QString &quantity, const QString &rate,
                        const QString &discount);

    // A stored template; its frequency must be one of the three (InvalidStateError otherwise).
    void load(const TemplateWithLines &stored);
    // A template that could not be found: there is nothing to fill, loading ends.
    void finishLoading() { m_loading = false; }

    // The request to store, or the message that says what to put right.
    std::variant<TemplateSaveRequest, QString> prepareSave() const;

private:
    std::optional<std::int64_t> m_templateId;
    std::vector<TemplateLineDraft> m_lines;
    bool m_loading = true;
    bool m_saving = false;
};

// "Days" or "Weeks": the label of the interval field.
QString intervalLabel(RecurringFrequency frequency);

// The list's schedule text of a template: frequency, " • Next: " and the date, the end, and
// " (paused)".
QString templateScheduleText(const InvoiceTemplate &templ);
// The queue's due line: "Due: " + date, " (" + missed + " missed)" when any.
QString dueText(std::int64_t nextDue, int missed);
// "Create invoice for \"" + name + "\"?"
QString createInvoiceQuestion(const QString &name);
// "Generate " + count + " invoice(s)?"
QString generateAllTitle(qsizetype count);
// After generating all: "Created n invoice(s)." or "Created n, then failed: " + error.
QString generateAllOutcome(int created, const std::optional<QString> &failure);

} // namespace tarsin
