#pragma once

#include <QAnyStringView>
#include <QString>

#include <initializer_list>
#include <vector>

namespace tarsin {

class Connection;
struct TableInfo;

// The defensive operations of the upgrade steps. Each tests its tables and columns first and
// touches only what still needs it, so a step can run again over its own partial result.

// "ALTER TABLE t ADD COLUMN c declaration" unless the table is missing or has the column.
void addColumnIfMissing(Connection &connection, const QString &table, const QString &column,
                        const QString &declaration);
// The same with the column's current definition from the table description.
void addCurrentColumnIfMissing(Connection &connection, const TableInfo &table,
                               QAnyStringView column);

// Drops the tables that copies filled by backfillUuids replaced. Called once everything else
// of the upgrade is made, so that nothing takes their pages again in the same transaction.
void dropTablesReplacedByCopies(Connection &connection);

// Gives every row whose uuid is NULL a new version-7 uuid.
void backfillMissingUuids(Connection &connection, const QString &table);

// A reference of a child row by id whose twin by uuid is to be filled from the parent.
struct ForeignUuid
{
    const char *idColumn;
    const char *parentTable;
    const char *uuidColumn;
};
// backfillMissingUuids and then backfillForeignUuid for each reference, in one pass over the
// table. The parents' uuids must be filled already. A large table is filled by a copy, and the
// table it replaces stays in the file until dropTablesReplacedByCopies.
void backfillUuids(Connection &connection, const QString &table,
                   std::initializer_list<ForeignUuid> references);
// Copies the parent's uuid into the child's uuid column where the child names the parent by
// id only.
void backfillForeignUuid(Connection &connection, const QString &childTable, const QString &idColumn,
                         const QString &parentTable, const QString &uuidColumn);

// Live invoices sharing a number and type: the newest keeps it, the others get "-DUP" k.
void renameDuplicateInvoiceNumbers(Connection &connection);
// renameDuplicateInvoiceNumbers when there are duplicates; otherwise makes the unique index of
// live numbers at once, which tells.
void makeLiveInvoiceNumbersUnique(Connection &connection);
// Per-year counters from the highest sales and credit-note numbers in use.
void seedDocumentCountersFromInvoices(Connection &connection);
// Per-year counters from the counters the profile kept before; the larger number wins.
void seedDocumentCountersFromProfile(Connection &connection);
// One "opening_baseline" movement per goods item whose stock moved before movements existed.
void backfillOpeningStockMovements(Connection &connection);
// Makes idx_documents_number_live the plain index, whatever it was before.
void rebuildDocumentNumberIndex(Connection &connection);

} // namespace tarsin
