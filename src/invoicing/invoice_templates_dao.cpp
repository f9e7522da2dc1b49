/*
 * Stores recurring invoice templates and their lines, where deletion is first a timestamp in
 * deleted_at and only later the removal of rows. Ordinary reads filter on a null deleted_at, while
 * restore and permanent deletion start from a template that is already hidden. Lines belong to a
 * template through template_id and also carry its uuid. Operations that write both tables run in a
 * transaction, so a failure cannot leave a template with half of its lines changed. The deletion
 * instant is shared state between softDeleteTemplate and restoreTemplate, since it is how the
 * second finds the lines hidden by the first.
 */
#include "invoicing/invoice_templates_dao.h"

#include "database/app_database.h"
#include "database/change_set_writer.h"
#include "database/table_ops.h"
#include "shared/clock.h"

namespace tarsin {

std::vector<InvoiceTemplate> InvoiceTemplatesDao::liveTemplates()
{
    return connection().select<InvoiceTemplatesTable>(QStringLiteral(
        "SELECT * FROM invoice_templates WHERE deleted_at IS NULL ORDER BY id DESC"));
}

LiveQuery<std::vector<InvoiceTemplate>> *InvoiceTemplatesDao::watchTemplates(AppDatabase &db,
                                                                             QObject *parent)
{
    // The query builds its own DAO on the connection that watch hands it and captures nothing, so
    // it does not depend on the lifetime of another DAO.
    return db.watch([](Connection &c) { return InvoiceTemplatesDao(c).liveTemplates(); }, parent);
}

std::optional<TemplateWithLines> InvoiceTemplatesDao::getTemplateWithLines(std::int64_t id)
{
    auto found = fetchLive<InvoiceTemplatesTable>(connection(), id);
    if (!found)
        return std::nullopt;
    // The row is moved out, so found must not be read after this. A template without live lines
    // still gives a result, with an empty list.
    TemplateWithLines result{std::move(*found), {}};
    result.lines = connection().select<InvoiceTemplateLinesTable>(
        QStringLiteral("SELECT * FROM invoice_template_lines WHERE template_id = ? AND deleted_at "
                       "IS NULL ORDER BY sort_order ASC"),
        {id});
    return result;
}

std::vector<InvoiceTemplate> InvoiceTemplatesDao::templatesDueBy(std::int64_t cutoff)
{
    return connection().select<InvoiceTemplatesTable>(
        QStringLiteral("SELECT * FROM invoice_templates WHERE deleted_at IS NULL AND is_paused = "
                       "0 AND next_due_utc_millis <= ? ORDER BY next_due_utc_millis ASC"),
        {cutoff});
}

void InvoiceTemplatesDao::insertLines(std::int64_t templateId,
                                      const std::vector<InvoiceTemplateLinesCompanion> &lines)
{
    // Read once, as the lines share one owner. The lookup ignores deleted_at, so the uuid is found
    // for a hidden template too; with no such row the lines get an empty uuid.
    const auto owner = fetchIncludingHidden<InvoiceTemplatesTable>(connection(), templateId);
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const InvoiceTemplateLinesCompanion &given = lines[j];
        // Only the fields the editor has; the rest take their defaults.
        InvoiceTemplateLinesCompanion row;
        row.templateId = templateId;
        row.templateUuid = owner ? std::optional<QString>(owner->uuid) : std::optional<QString>();
        // The position in the vector decides the order, not any sortOrder in the given line: three
        // lines get 0, 1 and 2, and getTemplateWithLines reads them back that way.
        row.sortOrder = static_cast<std::int64_t>(j);
        row.itemId = given.itemId;
        row.description = given.description;
        row.quantityMilli = given.quantityMilli;
        row.unitPricePaise = given.unitPricePaise;
        row.discountPaise = given.discountPaise;
        row.taxRateBps = given.taxRateBps;
        row.priceIsInclusive = given.priceIsInclusive;
        insert(connection(), row);
    }
}

void InvoiceTemplatesDao::stampLinesDeleted(std::int64_t templateId, std::int64_t instant)
{
    // The instant comes from the caller so that softDeleteTemplate can put the same value on the
    // template.
    softDeleteRowsOf(connection(), InvoiceTemplateLinesTable::info(), "template_id", templateId,
                     instant);
}

InvoiceTemplate InvoiceTemplatesDao::insertTemplateWithLines(
    const InvoiceTemplatesCompanion &templ, const std::vector<InvoiceTemplateLinesCompanion> &lines)
{
    return connection().transaction([&] {
        // The template goes first because its new id links the lines. It is read back at the end
        // so that the caller gets the stored row, including columns the companion left absent.
        const std::int64_t id = insert(connection(), templ);
        insertLines(id, lines);
        return *fetchIncludingHidden<InvoiceTemplatesTable>(connection(), id);
    });
}

bool InvoiceTemplatesDao::updateTemplate(std::int64_t id, const InvoiceTemplatesCompanion &changes)
{
    InvoiceTemplatesCompanion row = changes;
    // Identity and creation time are dropped from the changes, so a companion filled from a whole
    // row cannot overwrite them.
    row.id = Value<std::int64_t>::absent();
    row.uuid = Value<QString>::absent();
    row.createdAt = Value<std::int64_t>::absent();
    row.updatedAt = nowUtcMillis();
    return update(connection(), row, QStringLiteral("id = ?"), {id}) > 0;
}

void InvoiceTemplatesDao::replaceTemplateLines(
    std::int64_t templateId, const std::vector<InvoiceTemplateLinesCompanion> &lines)
{
    connection().transaction([&] {
        // Stamping must come before inserting: both sets share the template_id, so the other order
        // would hide the new lines as well.
        stampLinesDeleted(templateId, nowUtcMillis());
        insertLines(templateId, lines);
    });
}

bool InvoiceTemplatesDao::softDeleteTemplate(std::int64_t id)
{
    return connection().transaction([&] {
        // One clock reading serves both tables. Two readings could differ by a millisecond, and
        // restoreTemplate would then miss the lines.
        const std::int64_t now = nowUtcMillis();
        const bool changed = softDelete(connection(), InvoiceTemplatesTable::info(), id, now);
        stampLinesDeleted(id, now);
        return changed;
    });
}

void InvoiceTemplatesDao::setTemplatePaused(std::int64_t id, bool paused)
{
    // The row is matched by id alone and nothing is returned, so an unknown id changes nothing and
    // goes unreported.
    connection().execute(QStringLiteral("UPDATE invoice_templates SET is_paused = ?, updated_at "
                                        "= ? WHERE id = ?"),
                         {paused, nowUtcMillis(), id});
}

void InvoiceTemplatesDao::setTemplateNextDue(std::int64_t id, std::int64_t nextDue)
{
    connection().execute(QStringLiteral("UPDATE invoice_templates SET next_due_utc_millis = ?, "
                                        "updated_at = ? WHERE id = ?"),
                         {nextDue, nowUtcMillis(), id});
}

void InvoiceTemplatesDao::recordTemplateRun(std::int64_t id, std::int64_t nextDue,
                                            std::int64_t occurrences)
{
    // The run time and updated_at share one reading. The occurrence count is stored as given, not
    // added to, so after the third run the caller passes 3.
    const std::int64_t now = nowUtcMillis();
    connection().execute(QStringLiteral("UPDATE invoice_templates SET next_due_utc_millis = ?, "
                                        "last_generated_utc_millis = ?, occurrences_generated = "
                                        "?, updated_at = ? WHERE id = ?"),
                         {nextDue, now, occurrences, now, id});
}

bool InvoiceTemplatesDao::restoreTemplate(std::int64_t id)
{
    return connection().transaction([&] {
        const auto found = fetchHidden<InvoiceTemplatesTable>(connection(), id);
        if (!found)
            return false;
        // This instant picks the lines to bring back. If lines were replaced at 1000 and the
        // template deleted at 5000, only the lines stamped 5000 return and the replaced set stays
        // hidden.
        const std::int64_t deletedAt = *found->deletedAt;
        const std::int64_t now = nowUtcMillis();
        restore(connection(), InvoiceTemplatesTable::info(), id, now);
        restoreRowsDeletedWith(connection(), InvoiceTemplateLinesTable::info(), "template_id", id,
                               deletedAt, now);
        return true;
    });
}

bool InvoiceTemplatesDao::restoreTemplateInTransaction(std::int64_t id)
{
    return restoreTemplate(id);
}

bool InvoiceTemplatesDao::hardDeleteTemplate(std::int64_t id)
{
    return connection().transaction([&] {
        // A live template is refused here, so permanent deletion has to follow a soft delete.
        if (!fetchHidden<InvoiceTemplatesTable>(connection(), id))
            return false;
        // There is no deleted_at filter, so sets replaced by earlier edits are removed along with
        // the last one.
        connection().execute(
            QStringLiteral("DELETE FROM invoice_template_lines WHERE template_id = ?"), {id});
        connection().execute(QStringLiteral("DELETE FROM invoice_templates WHERE id = ?"), {id});
        return true;
    });
}

bool InvoiceTemplatesDao::hardDeleteInTransaction(std::int64_t id)
{
    return hardDeleteTemplate(id);
}

} // namespace tarsin
