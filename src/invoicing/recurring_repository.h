#pragma once

#include "database/tables/invoice_tables.h"
#include "invoicing/invoice_templates_dao.h"
#include "invoicing/recurring_schedule.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

class AppDatabase;
class Connection;

// One due template and how many of its run dates passed before today's.
struct RecurringDue
{
    InvoiceTemplate templ;
    int missedCount = 0;
};

// The screens' way into recurring templates: storing them, the due list, skipping a run and
// raising the invoice of a run. Intervals below 1 and days of month outside 1-31 are refused,
// so every stored schedule moves forward, and so is a template without lines, which could
// never raise an invoice.
class RecurringRepository final
{
public:
    explicit RecurringRepository(AppDatabase &db);

    QFuture<InvoiceTemplate>
    createTemplate(QString name, std::optional<std::int64_t> partyId, std::optional<QString> notes,
                   RecurringFrequency frequency, std::int64_t intervalDays,
                   std::optional<std::int64_t> dayOfMonth, std::int64_t nextDue,
                   std::optional<std::int64_t> endDate, std::optional<std::int64_t> maxOccurrences,
                   std::vector<InvoiceTemplateLinesCompanion> lines);
    QFuture<bool> updateTemplate(std::int64_t id, InvoiceTemplatesCompanion changes);
    QFuture<void> replaceTemplateLines(std::int64_t id,
                                       std::vector<InvoiceTemplateLinesCompanion> lines);
    // The editor's save of a stored template: its columns and its new lines in one
    // transaction. A template deleted meanwhile is refused and nothing is written.
    QFuture<void> saveTemplateChanges(std::int64_t id, InvoiceTemplatesCompanion changes,
                                      std::vector<InvoiceTemplateLinesCompanion> lines);
    QFuture<std::optional<TemplateWithLines>> getTemplateWithLines(std::int64_t id);
    QFuture<bool> softDeleteTemplate(std::int64_t id);
    QFuture<void> setTemplatePaused(std::int64_t id, bool paused);

    QFuture<std::vector<RecurringDue>> dueTemplates(std::int64_t now);
    QFuture<void> skipTemplateOccurrence(std::int64_t id, std::int64_t runDate);
    // Writes the invoice and moves the schedule on in one transaction, so a failure leaves
    // neither and a run is never raised twice. The invoice is dated runDate.
    QFuture<Invoice> createInvoiceFromTemplate(std::int64_t runDate, std::int64_t id);

    // Why the template cannot be run at runDate (paused, ended or not due yet); nothing when
    // it can. The one rule of the due list and of a run.
    static std::optional<QString> notDueReason(const InvoiceTemplate &templ, std::int64_t runDate);
    static std::vector<RecurringDue> dueTemplates(Connection &connection, std::int64_t now);
    static void advanceTemplateSchedule(Connection &connection, const InvoiceTemplate &templ,
                                        std::int64_t runDate, bool generated);
    static Invoice createInvoiceFromTemplate(Connection &connection, std::int64_t runDate,
                                             std::int64_t id);

private:
    AppDatabase &m_db;
};

} // namespace tarsin
