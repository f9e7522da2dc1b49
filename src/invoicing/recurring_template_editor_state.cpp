/*
 * Holds what the recurring template editor shows and turns it into data to save. load fills the
 * fields from a stored template, and setLineFigures keeps a line's typed texts next to the figures
 * read from them. prepareSave checks the form and returns either a request or the first message to
 * show; the request's changes method then gives the template columns, while its lines stay
 * separate. The free functions at the end build texts for schedules, due runs and invoice
 * creation.
 */
#include "invoicing/recurring_template_editor_state.h"

#include "shared/ist_date.h"
#include "shared/money_format.h"

#include <cstdlib>

namespace tarsin {

namespace {

// Gives nothing for blank or unreadable text, so each caller decides whether that means a default,
// no value or a refusal.
std::optional<std::int64_t> wholeNumber(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// Unreadable figures hold 0 here only until the save refuses them by name.
void readFigures(TemplateLineDraft &line)
{
    line.quantityMilli = readQuantityOrBlank(line.quantityText).value_or(0);
    line.unitPricePaise = readAmountOrBlank(line.rateText).value_or(0);
    line.discountPaise = readAmountOrBlank(line.discountText).value_or(0);
}

// The first figure of the line that cannot be read, as "'s rate", or nothing.
const char *unreadableFigure(const TemplateLineDraft &line)
{
    // Reads the texts again instead of the stored figures, because readFigures turns an unreadable
    // text into 0, which looks the same as a typed 0.
    if (!readQuantityOrBlank(line.quantityText))
        return "'s quantity isn't a number";
    if (!readAmountOrBlank(line.rateText))
        return "'s rate isn't a number";
    if (!readAmountOrBlank(line.discountText))
        return "'s discount isn't a number";
    return nullptr;
}

// A line nobody touched: no description and the figures a new line starts with.
bool isUntouched(const TemplateLineDraft &line)
{
    // Figures are compared, not texts. 1000 is the quantity 1.0 in thousandths, so a change to the
    // starting texts in newTemplateLineDraft has to be matched here.
    return line.description.trimmed().isEmpty() && !unreadableFigure(line) &&
           line.quantityMilli == 1000 && line.unitPricePaise == 0 && line.discountPaise == 0;
}

QString lineMessage(std::size_t index, const char *what)
{
    return QStringLiteral("Line ") + QString::number(index + 1) + QString::fromUtf8(what);
}

} // namespace

// The texts have the form decimalText gives. The numeric fields keep the defaults of
// TemplateLineDraft, as readFigures is not called here.
TemplateLineDraft newTemplateLineDraft()
{
    TemplateLineDraft line;
    line.quantityText = QStringLiteral("1.0");
    line.rateText = QStringLiteral("0.0");
    line.discountText = QStringLiteral("0.0");
    return line;
}

QString decimalText(std::int64_t value, std::int64_t scale)
{
    const std::int64_t magnitude = std::llabs(value);
    // The padding keeps the zeros after the point: 12505 with scale 100 leaves 5, which becomes
    // "05" and so 125.05. Scale 1000 pads to three digits, any other scale to two.
    QString fraction =
        QString::number(magnitude % scale).rightJustified(scale == 1000 ? 3 : 2, QLatin1Char('0'));
    // Trailing zeros go but one digit stays, so 1500 with scale 1000 gives 1.5 and 1000 gives 1.0.
    while (fraction.size() > 1 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // The sign is added apart because the whole part can be 0: -50 with scale 100 would otherwise
    // lose its minus and read 0.5.
    return (value < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / scale) +
           QLatin1Char('.') + fraction;
}

// Both end fields are assigned even when empty, so switching the end mode also passes on the
// cleared one. nextDueUtcMillis is not set here.
InvoiceTemplatesCompanion TemplateSaveRequest::changes() const
{
    InvoiceTemplatesCompanion changes;
    changes.name = name;
    changes.partyId = partyId;
    changes.notes = notes;
    changes.frequency = recurringFrequencyName(frequency);
    changes.intervalDays = intervalDays;
    changes.dayOfMonth = dayOfMonth;
    changes.endDateUtcMillis = endDate;
    changes.maxOccurrences = maxOccurrences;
    return changes;
}

RecurringTemplateEditorState::RecurringTemplateEditorState(std::optional<std::int64_t> templateId)
    : m_templateId(templateId)
{
    // A new template starts ready to edit with one blank line. With an id there are no lines until
    // load supplies them and ends the loading state.
    if (!m_templateId) {
        m_lines.push_back(newTemplateLineDraft());
        m_loading = false;
    }
}

void RecurringTemplateEditorState::addLine()
{
    m_lines.push_back(newTemplateLineDraft());
}

bool RecurringTemplateEditorState::removeLine(std::size_t index)
{
    // A refused removal and an index past the end both return false and leave the lines as they
    // were.
    if (!canRemoveLines() || index >= m_lines.size())
        return false;
    m_lines.erase(m_lines.begin() + std::ptrdiff_t(index));
    return true;
}

void RecurringTemplateEditorState::setLineDescription(std::size_t index, const QString &text)
{
    if (index < m_lines.size())
        m_lines[index].description = text;
}

void RecurringTemplateEditorState::setLineFigures(std::size_t index, const QString &quantity,
                                                  const QString &rate, const QString &discount)
{
    if (index >= m_lines.size())
        return;
    TemplateLineDraft &line = m_lines[index];
    line.quantityText = quantity;
    line.rateText = rate;
    line.discountText = discount;
    // Keeps the figures in step with the new texts; prepareSave tests readability on the texts but
    // ranges on the figures.
    readFigures(line);
}

void RecurringTemplateEditorState::load(const TemplateWithLines &stored)
{
    const InvoiceTemplate &templ = stored.templ;
    // Parsed first, so an unknown stored frequency throws before any field of the editor has been
    // replaced.
    frequency = parseRecurringFrequency(templ.frequency);
    name = templ.name;
    notes = templ.notes.value_or(QString());
    partyId = templ.partyId;
    intervalText = QString::number(templ.intervalDays);
    dayOfMonthText = templ.dayOfMonth ? QString::number(*templ.dayOfMonth) : QString();
    countText.clear();
    endDate.reset();
    // A count wins when a template has both a count and an end date; the date is then not shown
    // and not saved again.
    if (templ.maxOccurrences) {
        endMode = RecurringEndMode::AfterCount;
        countText = QString::number(*templ.maxOccurrences);
    } else if (templ.endDateUtcMillis) {
        endMode = RecurringEndMode::OnDate;
        endDate = templ.endDateUtcMillis;
    } else {
        endMode = RecurringEndMode::Never;
    }
    m_lines.clear();
    for (const InvoiceTemplateLine &kept : stored.lines) {
        TemplateLineDraft line;
        line.description = kept.description;
        line.itemId = kept.itemId;
        line.quantityMilli = kept.quantityMilli;
        line.unitPricePaise = kept.unitPricePaise;
        line.discountPaise = kept.discountPaise;
        line.taxRateBps = kept.taxRateBps;
        line.priceIsInclusive = kept.priceIsInclusive;
        // The texts are rebuilt from the stored figures so that both start equal: 2500 thousandths
        // shows as 2.5.
        line.quantityText = decimalText(kept.quantityMilli, 1000);
        line.rateText = decimalText(kept.unitPricePaise, 100);
        line.discountText = decimalText(kept.discountPaise, 100);
        m_lines.push_back(line);
    }
    if (m_lines.empty())
        m_lines.push_back(newTemplateLineDraft());
    m_loading = false;
}

std::variant<TemplateSaveRequest, QString> RecurringTemplateEditorState::prepareSave() const
{
    TemplateSaveRequest request;
    request.name = name.trimmed();
    if (request.name.isEmpty())
        return QStringLiteral("Name is required");
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const TemplateLineDraft &line = m_lines[i];
        const QString description = line.description.trimmed();
        if (description.isEmpty()) {
            if (isUntouched(line))
                continue;
            return lineMessage(i, " has no description");
        }
        if (const char *unreadable = unreadableFigure(line))
            return lineMessage(i, unreadable);
        // Quantities are thousandths, so 0.001 is the smallest accepted. A rate of 0 passes; only
        // a negative one is refused.
        if (line.quantityMilli < 1)
            return lineMessage(i, " has no quantity");
        if (line.unitPricePaise < 0)
            return lineMessage(i, "'s rate can't be negative");
        if (line.discountPaise < 0)
            return lineMessage(i, "'s discount can't be negative");
        InvoiceTemplateLinesCompanion row;
        row.itemId = line.itemId;
        row.description = description;
        row.quantityMilli = line.quantityMilli;
        row.unitPricePaise = line.unitPricePaise;
        row.discountPaise = line.discountPaise;
        row.taxRateBps = line.taxRateBps;
        row.priceIsInclusive = line.priceIsInclusive;
        request.lines.push_back(row);
    }
    if (request.lines.empty())
        return QStringLiteral("Add at least one line with a description");

    // Blank or unreadable text counts as 1, while a readable 0 or negative number is refused. This
    // applies to monthly templates too, although nextOccurrence ignores their interval.
    request.intervalDays = wholeNumber(intervalText).value_or(1);
    if (request.intervalDays < 1)
        return QStringLiteral("The interval must be 1 or more");
    // The day is taken over for monthly templates only; text left from an earlier choice is
    // ignored for the others. Blank text means no fixed day.
    if (frequency == RecurringFrequency::Monthly) {
        request.dayOfMonth = wholeNumber(dayOfMonthText);
        if (request.dayOfMonth && (*request.dayOfMonth < 1 || *request.dayOfMonth > 31))
            return QStringLiteral("The day of month must be between 1 and 31");
    }
    // Only the field of the chosen mode reaches the request, so a date or count left over from
    // another mode is neither checked nor saved.
    switch (endMode) {
    case RecurringEndMode::Never:
        break;
    case RecurringEndMode::OnDate:
        if (!endDate)
            return QStringLiteral("Pick the end date");
        request.endDate = endDate;
        break;
    case RecurringEndMode::AfterCount:
        request.maxOccurrences = wholeNumber(countText);
        if (!request.maxOccurrences || *request.maxOccurrences < 1)
            return QStringLiteral("The number of invoices must be 1 or more");
        break;
    }
    if (!notes.isEmpty())
        request.notes = notes;
    request.partyId = partyId;
    request.frequency = frequency;
    return request;
}

QString intervalLabel(RecurringFrequency frequency)
{
    return frequency == RecurringFrequency::Weekly ? QStringLiteral("Weeks")
                                                   : QStringLiteral("Days");
}

QString templateScheduleText(const InvoiceTemplate &templ)
{
    QString frequency = templ.frequency;
    // Compares the stored text instead of parsing it, so an unknown frequency is shown as it
    // stands and does not throw.
    if (templ.frequency == QLatin1StringView("daily")) {
        frequency = templ.intervalDays == 1
                        ? QStringLiteral("Daily")
                        : QStringLiteral("Every %1 days").arg(templ.intervalDays);
    } else if (templ.frequency == QLatin1StringView("weekly")) {
        frequency = templ.intervalDays == 1
                        ? QStringLiteral("Weekly")
                        : QStringLiteral("Every %1 weeks").arg(templ.intervalDays);
    } else if (templ.frequency == QLatin1StringView("monthly")) {
        frequency = templ.dayOfMonth ? QStringLiteral("Monthly (day %1)").arg(*templ.dayOfMonth)
                                     : QStringLiteral("Monthly");
    }
    QString text = frequency + QStringLiteral(" • Next: ") + formatIstDate(templ.nextDueUtcMillis);
    // The count goes before the end date, as in load. A weekly template with interval 2 and 3 of
    // 10 invoices raised reads "Every 2 weeks", the next date and "3/10 done".
    if (templ.maxOccurrences)
        text += QStringLiteral(" • %1/%2 done")
                    .arg(templ.occurrencesGenerated)
                    .arg(*templ.maxOccurrences);
    else if (templ.endDateUtcMillis)
        text += QStringLiteral(" • until ") + formatIstDate(*templ.endDateUtcMillis);
    if (templ.isPaused)
        text += QStringLiteral(" (paused)");
    return text;
}

QString dueText(std::int64_t nextDue, int missed)
{
    QString text = QStringLiteral("Due: ") + formatIstDate(nextDue);
    if (missed >= 1)
        text += QStringLiteral(" (%1 missed)").arg(missed);
    return text;
}

QString createInvoiceQuestion(const QString &name)
{
    // The name is joined on with + and not through arg, so a %1 inside it stays as typed.
    return QStringLiteral("Create invoice for \"") + name + QStringLiteral("\"?");
}

QString generateAllTitle(qsizetype count)
{
    return QStringLiteral("Generate %1 invoice").arg(count) +
           (count == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('?');
}

QString generateAllOutcome(int created, const std::optional<QString> &failure)
{
    // created is reported even on failure, as in "Created 2, then failed: " and the reason. The
    // reason is added after arg has run, so percent signs in it are left alone.
    if (failure)
        return QStringLiteral("Created %1, then failed: ").arg(created) + *failure;
    return QStringLiteral("Created %1 invoice").arg(created) +
           (created == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('.');
}

} // namespace tarsin
