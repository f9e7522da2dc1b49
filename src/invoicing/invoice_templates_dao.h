#pragma once

#include "database/dao_base.h"
#include "database/live_query.h"
#include "database/tables/invoice_tables.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;

// A live template with its live lines in sort_order.
struct TemplateWithLines
{
    InvoiceTemplate templ;
    std::vector<InvoiceTemplateLine> lines;
};

// Recurring templates and their lines. Lines are never updated in place: a save stamps the
// live ones deleted and inserts the new set, and a deletion stamps template and lines with one
// instant so that a restore brings back exactly those lines.
class InvoiceTemplatesDao final : public DaoBase
{
public:
    using DaoBase::DaoBase;

    // Live templates, newest id first, paused and ended ones included.
    std::vector<InvoiceTemplate> liveTemplates();
    static LiveQuery<std::vector<InvoiceTemplate>> *watchTemplates(AppDatabase &db,
                                                                   QObject *parent = nullptr);
    std::optional<TemplateWithLines> getTemplateWithLines(std::int64_t id);
    // Live, unpaused templates whose next run is at or before the cutoff, earliest first.
    std::vector<InvoiceTemplate> templatesDueBy(std::int64_t cutoff);

    InvoiceTemplate
    insertTemplateWithLines(const InvoiceTemplatesCompanion &templ,
                            const std::vector<InvoiceTemplateLinesCompanion> &lines);
    // Writes the present columns and updated_at = now; whether a row changed.
    bool updateTemplate(std::int64_t id, const InvoiceTemplatesCompanion &changes);
    void replaceTemplateLines(std::int64_t templateId,
                              const std::vector<InvoiceTemplateLinesCompanion> &lines);
    bool softDeleteTemplate(std::int64_t id);
    void setTemplatePaused(std::int64_t id, bool paused);
    void setTemplateNextDue(std::int64_t id, std::int64_t nextDue);
    void recordTemplateRun(std::int64_t id, std::int64_t nextDue, std::int64_t occurrences);

    // The recycle bin's restore and purge, each one transaction (a savepoint when nested).
    bool restoreTemplate(std::int64_t id);
    bool restoreTemplateInTransaction(std::int64_t id);
    bool hardDeleteTemplate(std::int64_t id);
    bool hardDeleteInTransaction(std::int64_t id);

private:
    void insertLines(std::int64_t templateId,
                     const std::vector<InvoiceTemplateLinesCompanion> &lines);
    void stampLinesDeleted(std::int64_t templateId, std::int64_t instant);
};

} // namespace tarsin
