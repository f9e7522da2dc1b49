/*
 * Ranks the fixed entries against the typed text, searches the database for matching records, and
 * keeps what an open palette shows and has selected. New text goes through setQuery, which
 * restarts a timer; when that fires, runGlobalSearch calls the search function given at
 * construction, and a future watcher brings the result back. sections() joins the freshly ranked
 * entries with the last records, and the selection is an index into that joined list. A sequence
 * number decides whether a finished search may still write.
 */
#include "app/command_palette.h"

#include "app/nav_destinations.h"
#include "database/app_database.h"
#include "database/like_pattern.h"
#include "invoicing/invoices_dao.h"
#include "invoicing/pre_sale_doc_type.h"
#include "items/items_dao.h"
#include "parties/parties_dao.h"
#include "settings/settings_categories.h"

#include <QFutureWatcher>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tarsin {

namespace {

// Caps the fixed rows for blank and typed queries alike; record rows come in sections of their own
// and do not count towards it.
constexpr int kStaticRows = 10;

// Tests plain ASCII ranges, so an accented or Indic letter counts as a word boundary and a match
// right after it scores 300, not 200.
bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

PaletteEntry pushed(const char *label, const char *icon, const char *path, const char *hint = "")
{
    return {QString::fromUtf8(label), QString::fromLatin1(icon), QString::fromLatin1(path), true,
            QString::fromLatin1(hint)};
}

} // namespace

QList<PaletteEntry> buildPaletteEntries()
{
    QList<PaletteEntry> entries;
    // The order of the appends is behaviour: a blank query shows the first ten entries, and equal
    // scores keep this order.
    for (const NavDestination &destination : navDestinations())
        entries.append({destination.label, destination.icon, destination.path, false, {}});
    const NavDestination &settings = settingsDestination();
    entries.append({settings.label, settings.icon, settings.path, false, {}});
    // The key becomes part of the path, and paletteEntryWords looks entries up by that exact path,
    // so a renamed key loses its extra words without any error.
    for (const SettingsCategory &category : settingsCategories()) {
        entries.append({QStringLiteral("Settings \u00b7 ") + category.title,
                        category.icon,
                        QStringLiteral("/settings?category=") + category.key,
                        false,
                        {}});
    }
    entries.append({QStringLiteral("Recycle bin"),
                    QStringLiteral("delete"),
                    QStringLiteral("/recycle-bin"),
                    false,
                    {}});
    // Shares its path with a settings category, so a path alone does not identify an entry;
    // paletteEntryWords tells this one by its label.
    entries.append({QStringLiteral("Close financial year"),
                    QStringLiteral("lock"),
                    QStringLiteral("/settings?category=business"),
                    false,
                    {}});
    entries.append(pushed("New sales invoice", "receipt", "/invoices/new", "Ctrl+N"));
    entries.append(pushed("New credit note", "receipt", "/credit-notes/new"));
    entries.append(pushed("New purchase bill", "cart", "/purchases/new"));
    entries.append(pushed("New debit note", "cart", "/debit-notes/new"));
    entries.append(pushed("New estimate / quotation", "quote", "/documents/estimate/new"));
    entries.append(pushed("New proforma invoice", "document", "/documents/proforma/new"));
    entries.append(pushed("New delivery challan", "truck", "/documents/delivery_challan/new"));
    entries.append(pushed("New sale order", "assignment", "/documents/sale_order/new"));
    entries.append(
        pushed("New purchase order", "assignmentReturn", "/documents/purchase_order/new"));
    entries.append(pushed("New recurring template", "repeat", "/recurring/new"));
    entries.append(pushed("Import items", "upload", "/import/items"));
    entries.append(pushed("Import parties", "upload", "/import/parties"));
    return entries;
}

QString paletteEntryWords(const PaletteEntry &entry)
{
    // Keys must equal an entry's whole path: "/documents/estimate/new" does not get the words of
    // "/documents/estimate". The words must be lower case, because the scorer lowers only the
    // query and the label.
    static const QHash<QString, QString> words = {
        {QStringLiteral("/home"), QStringLiteral("home today summary")},
        {QStringLiteral("/invoices"), QStringLiteral("bills sales sold")},
        {QStringLiteral("/documents/estimate"), QStringLiteral("quotation quote")},
        {QStringLiteral("/purchases"), QStringLiteral("bought supplier bills")},
        {QStringLiteral("/items"),
         QStringLiteral("new item add item product stock inventory barcode price")},
        {QStringLiteral("/parties"),
         QStringLiteral("new party add customer vendor supplier contacts")},
        {QStringLiteral("/expenses"), QStringLiteral("new expense add expense spending")},
        {QStringLiteral("/reports"),
         QStringLiteral("tally export gstr gst returns profit loss sales report stock summary")},
        {QStringLiteral("/cash-bank"), QStringLiteral("bank account cash book balance")},
        {QStringLiteral("/settings?category=business"),
         QStringLiteral("company gstin numbering profile")},
        {QStringLiteral("/settings?category=invoices"),
         QStringLiteral("print printer paper thermal upi qr")},
        {QStringLiteral("/settings?category=money"),
         QStringLiteral("transfer stock godown storage locations bank accounts")},
        {QStringLiteral("/settings?category=data"),
         QStringLiteral("backup restore google drive export archive")},
        {QStringLiteral("/settings?category=security"),
         QStringLiteral("passcode pin lock sync cloud")},
        {QStringLiteral("/settings?category=general"),
         QStringLiteral("theme dark light appearance about version update")},
        {QStringLiteral("/recycle-bin"), QStringLiteral("deleted trash restore undelete")},
    };
    // The year close shares its path with the business settings: it has words of its own.
    if (entry.label == QLatin1String("Close financial year"))
        return QStringLiteral("close year year end lock books");
    // With these words "new bill" scores 250 for both the sales invoice and the purchase bill, and
    // table order then puts the invoice first.
    if (entry.path == QLatin1String("/invoices/new"))
        return QStringLiteral("new bill sale invoice");
    if (entry.path == QLatin1String("/purchases/new"))
        return QStringLiteral("new bill purchase");
    return words.value(entry.path);
}

int scorePaletteLabel(const QString &query, const QString &label)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return 0;
    const QString l = label.toLower();
    if (l.startsWith(q))
        return 400;
    // A match at 0 has already returned 400, so a found position is at least 1 and the character
    // before it exists. In "new sales invoice", "invoice" follows a space and gives 300, while
    // "voice" follows an "n" and gives 200.
    const qsizetype at = l.indexOf(q);
    if (at > 0)
        return isAsciiAlnum(l.at(at - 1)) ? 200 : 300;
    // Each character is sought after the previous hit, so order matters and one letter cannot
    // serve twice: "nsi" fits "new sales invoice", "isn" does not. Spaces inside the query have to
    // be found too.
    qsizetype from = 0;
    for (const QChar c : q) {
        const qsizetype found = l.indexOf(c, from);
        if (found < 0)
            return 0;
        from = found + 1;
    }
    return 100;
}

int scorePaletteEntry(const QString &query, const PaletteEntry &entry)
{
    const int byLabel = scorePaletteLabel(query, entry.label);
    const QStringList typed = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A letter or two would find some word of nearly every entry: words count from three.
    if (query.trimmed().size() < 3 || byLabel >= 250)
        return byLabel;
    // Typed words may come in any order and need only begin a known word. "close year" gets 100
    // from the label "Close financial year" as scattered letters, but both words are known, so the
    // entry rises to 250. The length check above also keeps the typed list from being empty, for
    // which all_of would be true.
    QStringList known = entry.label.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    known += paletteEntryWords(entry).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool everyWord = std::all_of(typed.begin(), typed.end(), [&known](const QString &word) {
        return std::any_of(known.begin(), known.end(),
                           [&word](const QString &k) { return k.startsWith(word); });
    });
    return everyWord ? 250 : byLabel;
}

QList<PaletteRow> rankPaletteEntries(const QList<PaletteEntry> &entries, const QString &query)
{
    if (query.trimmed().isEmpty())
        return entries.mid(0, kStaticRows);
    std::vector<std::pair<int, qsizetype>> scored;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (const int score = scorePaletteEntry(query, entries[i]); score > 0)
            scored.emplace_back(score, i);
    }
    // Only the score is compared; stability keeps equal scores in table order.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<PaletteRow> rows;
    for (const auto &[score, index] : scored) {
        if (rows.size() == kStaticRows)
            break;
        rows.append(entries[index]);
    }
    return rows;
}

// A party opens its ledger: id 7 gives "/parties/7/ledger".
PaletteRow paletteRowOf(const Party &party)
{
    return {party.name,
            QStringLiteral("people"),
            QStringLiteral("/parties/") + QString::number(party.id) + QStringLiteral("/ledger"),
            true,
            {}};
}

PaletteRow paletteRowOf(const Item &item)
{
    // The item list, not the item: items have no page of their own to push.
    return {item.name, QStringLiteral("inventory"), QStringLiteral("/items"), false, {}};
}

PaletteRow paletteRowOf(const Invoice &invoice)
{
    // The type picks the route and the hint separately: a sales_return with id 12 opens
    // "/invoices/12" as "Credit note", a purchase_return opens "/purchases/12" as "Debit note".
    // Any type not named here is treated as a sales invoice.
    const QString &type = invoice.invoiceType;
    const bool isPurchaseSide =
        type == QLatin1String("purchase") || type == QLatin1String("purchase_return");
    const QString hint = type == QLatin1String("sales_return")      ? QStringLiteral("Credit note")
                         : type == QLatin1String("purchase")        ? QStringLiteral("Purchase")
                         : type == QLatin1String("purchase_return") ? QStringLiteral("Debit note")
                                                                    : QStringLiteral("Invoice");
    return {invoice.invoiceNumber, QStringLiteral("receipt"),
            (isPurchaseSide ? QStringLiteral("/purchases/") : QStringLiteral("/invoices/")) +
                QString::number(invoice.id),
            true, hint};
}

PaletteRow paletteRowOf(const Document &document)
{
    // Set before the conversion, so it survives when the conversion throws. The path below uses
    // the stored type as it is and does not depend on the conversion.
    QString kindLabel = QStringLiteral("Document");
    try {
        kindLabel = preSaleDocTypeLabel(preSaleDocTypeFromWire(document.docType));
    } catch (const std::exception &) {
        // A kind written by a newer version: the row still opens, under the plain word.
    }
    return {document.docNumber, QStringLiteral("document"),
            QStringLiteral("/documents/") + document.docType + QLatin1Char('/') +
                QString::number(document.id),
            true, kindLabel};
}

// Runs four queries one after another on the given connection. For documents the text is escaped
// before the wildcard is added, so a typed "%" or "_" matches only itself; deleted ones are left
// out, and the limit of 8 keeps the newest by date, then by id.
PaletteRecords searchPaletteRecords(Connection &connection, const QString &text)
{
    PaletteRecords records;
    for (const Party &party : PartiesDao(connection).searchPartiesByName(text))
        records.parties.append(paletteRowOf(party));
    for (const Item &item : ItemsDao(connection).searchByName(text))
        records.items.append(paletteRowOf(item));
    for (const Invoice &invoice : InvoicesDao(connection).searchInvoicesByNumber(text))
        records.invoices.append(paletteRowOf(invoice));
    // A document number is typed from its start ("EST2026…"); LIKE ignores the letters' case.
    const std::vector<Document> documents = connection.select<DocumentsTable>(
        QStringLiteral("SELECT * FROM documents WHERE deleted_at IS NULL AND doc_number LIKE ? "
                       "ESCAPE '\\' ORDER BY doc_date DESC, id DESC LIMIT 8"),
        {QString(escapeLike(text) + QLatin1Char('%'))});
    for (const Document &document : documents)
        records.documents.append(paletteRowOf(document));
    return records;
}

QFuture<PaletteRecords> searchPaletteRecordsIn(AppDatabase &db, const QString &text)
{
    // The text is captured by value, since the job may run after the caller's string is gone.
    return db.run([text](Connection &c) { return searchPaletteRecords(c, text); });
}

CommandPaletteState::CommandPaletteState(Search search, const QString &initialQuery,
                                         QObject *parent)
    : QObject(parent)
    , m_search(std::move(search))
    , m_entries(buildPaletteEntries())
    , m_query(initialQuery)
    , m_debounce(new QTimer(this))
{
    // Each start gives one search. The handler reads m_query when the timer fires, so it searches
    // the newest text, not the one that started the timer.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMillis);
    connect(m_debounce, &QTimer::timeout, this, [this] { runGlobalSearch(m_query.trimmed()); });
    // A query brought from the top bar searches at once.
    if (!initialQuery.trimmed().isEmpty())
        runGlobalSearch(initialQuery.trimmed());
}

// Stopping and restarting the timer joins quick keystrokes: "ra" and then "ram" within 150 ms
// start one search, for "ram". Until its result arrives the earlier records stay on show below the
// newly ranked entries. The selection returns to the top because the rows under it may have
// changed.
void CommandPaletteState::setQuery(const QString &text)
{
    m_query = text;
    m_debounce->stop();
    if (text.trimmed().isEmpty()) {
        ++m_sequence; // a search still running is dropped
        m_records = {};
    } else {
        m_debounce->start();
    }
    m_selected = 0;
    emit changed();
}

// Built anew on each call from the query and the records, so there is no cached list to keep in
// step.
QList<PaletteSection> CommandPaletteState::sections() const
{
    QList<PaletteSection> sections;
    if (QList<PaletteRow> ranked = rankPaletteEntries(m_entries, m_query); !ranked.isEmpty())
        sections.append({QString(), std::move(ranked)});
    if (m_query.trimmed().isEmpty())
        return sections;
    // Pointers, so that only the lists that are shown get copied; the array's order is the order
    // of the headings.
    const std::pair<const char *, const QList<PaletteRow> *> groups[] = {
        {"Parties", &m_records.parties},
        {"Items", &m_records.items},
        {"Invoices", &m_records.invoices},
        {"Documents", &m_records.documents},
    };
    for (const auto &[heading, rows] : groups) {
        if (!rows->isEmpty())
            sections.append({QString::fromLatin1(heading), *rows});
    }
    return sections;
}

// m_selected counts through this flat list, across headings: with 3 fixed rows and 2 parties,
// index 3 is the first party.
QList<PaletteRow> CommandPaletteState::visibleRows() const
{
    QList<PaletteRow> rows;
    for (const PaletteSection &section : sections())
        rows.append(section.rows);
    return rows;
}

void CommandPaletteState::moveSelection(int delta)
{
    const auto count = int(visibleRows().size());
    // Must come before the clamp, whose upper bound would otherwise be -1, below its lower one.
    if (count == 0)
        return;
    // Stops at the ends without wrapping: from row 3 of 5, a delta of 10 gives row 4. When nothing
    // moves, no signal is sent.
    const int moved = std::clamp(m_selected + delta, 0, count - 1);
    if (moved == m_selected)
        return;
    m_selected = moved;
    emit changed();
}

std::optional<PaletteRow> CommandPaletteState::selectedRow() const
{
    const QList<PaletteRow> rows = visibleRows();
    // Also covers an empty list, where the selection is 0 but there is no row 0.
    if (m_selected < 0 || m_selected >= rows.size())
        return std::nullopt;
    return rows[m_selected];
}

void CommandPaletteState::stopSearching()
{
    // Stopping the timer cancels a search not yet started; raising the number makes a running one
    // return without writing. Its work is not cancelled, only ignored.
    m_debounce->stop();
    ++m_sequence;
}

void CommandPaletteState::runGlobalSearch(const QString &text)
{
    // The handler keeps its own copy of the number. If search 1 ends after search 2 has started, 1
    // no longer equals m_sequence and its rows are dropped, whichever finishes first.
    const int sequence = ++m_sequence;
    ++m_searchesStarted;
    auto *watcher = new QFutureWatcher<PaletteRecords>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, sequence] {
        // Deleted later, not at once, because the watcher is still emitting the signal being
        // handled. Done before the checks, so that dropped and failed searches release it too.
        watcher->deleteLater();
        if (sequence != m_sequence)
            return;
        try {
            // result() rethrows an exception stored in the future, so a failed query surfaces
            // here.
            m_records = watcher->future().result();
        } catch (...) {
            // A failed search leaves the lists as they were; the palette shows nothing of it.
            return;
        }
        // New records can shift the rows, so an old index might point at something else.
        m_selected = 0;
        emit changed();
    });
    // Set only after connecting, so that a future that is already finished is still reported.
    watcher->setFuture(m_search(text));
}

} // namespace tarsin
