#pragma once

#include "database/tables/document_tables.h"
#include "database/tables/invoice_tables.h"
#include "database/tables/item_tables.h"
#include "database/tables/party_tables.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace tarsin {

class AppDatabase;
class Connection;

// One row of the command palette: where it leads and how (push: a page the user comes back
// from; else go, which replaces the location), with an optional key hint at its right end.
struct PaletteRow
{
    QString label;
    QString icon;
    QString path;
    bool opensByPush = false;
    QString hint;

    bool operator==(const PaletteRow &) const = default;
};
// The palette's fixed screens, settings and actions are rows of the same shape.
using PaletteEntry = PaletteRow;

// The 37 fixed entries in their order: destinations, settings, actions, imports.
QList<PaletteEntry> buildPaletteEntries();

// The other words a clerk may type for an entry ("tally" for the reports, "new item" for the
// items list): empty when it has none.
QString paletteEntryWords(const PaletteEntry &entry);

// 400 when the label begins with the trimmed query, 300 / 200 when its first occurrence
// follows a non-alphanumeric / an alphanumeric character, 100 when the query's characters
// appear in order, else 0 (also for a blank query). Case is ignored.
int scorePaletteLabel(const QString &query, const QString &label);

// An entry's score: its label's, or 250 when every word of the query begins a word of its
// label or of its other words ("close year", "transfer stock"), whichever is higher.
int scorePaletteEntry(const QString &query, const PaletteEntry &entry);

// The first 10 entries for a blank query; else those that score, best first, table order
// among equals, at most 10.
QList<PaletteRow> rankPaletteEntries(const QList<PaletteEntry> &entries, const QString &query);

PaletteRow paletteRowOf(const Party &party);
PaletteRow paletteRowOf(const Item &item);
PaletteRow paletteRowOf(const Invoice &invoice);
PaletteRow paletteRowOf(const Document &document);

// What the record searches found, at most 8 of each kind.
struct PaletteRecords
{
    QList<PaletteRow> parties;
    QList<PaletteRow> items;
    QList<PaletteRow> invoices;
    QList<PaletteRow> documents; // estimates, orders, challans: their number begins with the text
};

// The three searches of a text typed into the palette (names and numbers that contain it).
PaletteRecords searchPaletteRecords(Connection &connection, const QString &text);
QFuture<PaletteRecords> searchPaletteRecordsIn(AppDatabase &db, const QString &text);

// A run of rows under one heading (none for the fixed entries).
struct PaletteSection
{
    QString heading;
    QList<PaletteRow> rows;
};

// What an open palette shows and where its selection is. The fixed entries follow every
// keystroke; the records follow 150 ms after the last one, and only the latest search may
// write its results: one started earlier, or for a query since emptied, is dropped.
class CommandPaletteState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommandPaletteState)

public:
    using Search = std::function<QFuture<PaletteRecords>(const QString &text)>;
    static constexpr int kDebounceMillis = 150;

    CommandPaletteState(Search search, const QString &initialQuery, QObject *parent = nullptr);

    const QString &query() const { return m_query; }
    // The change handler of the query field.
    void setQuery(const QString &text);

    QList<PaletteSection> sections() const;
    // Every shown row in display order: what Enter and the arrows work on.
    QList<PaletteRow> visibleRows() const;
    int selectedIndex() const { return m_selected; }
    // By delta rows, held to the first and the last; nothing without rows.
    void moveSelection(int delta);
    std::optional<PaletteRow> selectedRow() const;
    int searchesStarted() const { return m_searchesStarted; }
    // The palette is closing: no search starts any more, and one still running is dropped.
    void stopSearching();

signals:
    void changed();

private:
    void runGlobalSearch(const QString &text);

    Search m_search;
    QList<PaletteEntry> m_entries;
    QString m_query;
    QTimer *m_debounce;
    int m_sequence = 0;
    int m_searchesStarted = 0;
    PaletteRecords m_records;
    int m_selected = 0;
};

} // namespace tarsin
