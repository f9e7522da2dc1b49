/*
 * Holds the fixed list of page patterns and finds the one that fits a location. A location is cut
 * into path and query, the path is split into segments, and the patterns are tried in table order
 * until one fits. Segments captured by a pattern end up in the match's params, from which id()
 * reads a number. A location that fits nothing still yields a match, with its path, query and
 * extra filled in but no route set.
 */
#include "router/route_table.h"

#include <QUrlQuery>

#include <algorithm>
#include <iterator>

namespace tarsin {

namespace {

// The pre-sale document kinds: wire text (the route segment) and label.
const struct
{
    const char *wire;
    const char *label;
} kDocKinds[] = {{"estimate", "Estimate"},
                 {"proforma", "Proforma Invoice"},
                 {"delivery_challan", "Delivery Challan"},
                 {"sale_order", "Sale Order"},
                 {"purchase_order", "Purchase Order"}};

// The whole segment must equal a wire text, case included, so "Estimate" is refused. A kind added
// to kDocKinds is accepted here and gets its own pages in buildTable() as well.
bool isDocKind(const QString &segment)
{
    return std::any_of(std::begin(kDocKinds), std::end(kDocKinds),
                       [&](const auto &k) { return segment == QLatin1StringView(k.wire); });
}

RouteDef shell(const char *pattern, const char *title)
{
    return {QString::fromLatin1(pattern), PageKind::Shell, QString::fromUtf8(title)};
}

RouteDef full(const char *pattern, const char *title)
{
    return {QString::fromLatin1(pattern), PageKind::FullScreen, QString::fromUtf8(title)};
}

QList<RouteDef> buildTable()
{
    QList<RouteDef> t = {
        full("/onboarding", "Set up your shop"),
        full("/lock", "Tarsin is locked"),
        shell("/home", "Dashboard"),
        shell("/invoices", "Invoices"),
        shell("/purchases", "Purchases"),
        shell("/items", "Items"),
        shell("/parties", "Parties"),
        shell("/expenses", "Expenses"),
        shell("/other-income", "Other Income"),
        shell("/reports", "Reports"),
        shell("/cash-bank", "Cash & Bank"),
        shell("/cheques", "Cheques"),
        shell("/recurring", "Recurring"),
        shell("/settings", "Settings"),
        shell("/recycle-bin", "Recycle Bin"),
        shell("/documents/:docType", "Documents"),
        full("/invoices/new", "New Sale Invoice"),
        full("/credit-notes/new", "New Credit Note"),
        full("/debit-notes/new", "New Debit Note"),
        full("/purchases/new", "New Purchase Bill"),
        full("/purchases/:id/edit", "Edit Purchase Bill"),
        full("/purchases/:id", "Purchase Bill"),
    };
    // Each kind gets three literal routes so that its pages carry their own titles, for example
    // "/documents/estimate/:id/edit" with "Edit Estimate". The kind is part of the pattern here,
    // so the params of these routes hold no docType, unlike those of "/documents/:docType/:id".
    for (const auto &k : kDocKinds) {
        const QString base = QStringLiteral("/documents/") + QLatin1StringView(k.wire);
        const QString label = QString::fromLatin1(k.label);
        t.append(
            {base + QStringLiteral("/new"), PageKind::FullScreen, QStringLiteral("New ") + label});
        t.append({base + QStringLiteral("/:id/edit"), PageKind::FullScreen,
                  QStringLiteral("Edit ") + label});
        t.append({base + QStringLiteral("/:id/preview"), PageKind::FullScreen,
                  label + QStringLiteral(" Preview")});
    }
    t.append(QList<RouteDef>{
        full("/documents/:docType/:id", "Document"),
        full("/recurring/queue", "Recurring Invoices Due"),
        full("/recurring/new", "New Recurring Template"),
        full("/recurring/:id/edit", "Edit Recurring Template"),
        full("/import/items", "Import Items"),
        full("/import/parties", "Import Parties"),
        full("/cash-bank/:uuid/statement", "Account Statement"),
        full("/cash-bank/:uuid", "Account"),
        full("/parties/:id/ledger", "Party Ledger"),
        full("/invoices/:id/preview", "Invoice Preview"),
        full("/invoices/:id", "Invoice"),
    });
    return t;
}

// Eighteen digits is the longest length at which every number fits a qint64, whose maximum has
// nineteen, so an id that passes cannot overflow in RouteMatch::id(). Signs, spaces and digits of
// other scripts are refused.
bool isDigits(const QString &s)
{
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Writes params only after every segment has fitted, so a pattern that fails halfway leaves
// nothing behind for the next one tried. The digits check also keeps "/purchases/new" from fitting
// "/purchases/:id". A ":uuid" segment has no such check: a literal page beside "/cash-bank/:uuid"
// would have to stand before it in the table.
bool matchPattern(const QString &pattern, const QStringList &segments,
                  QMap<QString, QString> &params)
{
    const QStringList parts = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != segments.size())
        return false;
    QMap<QString, QString> found;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.startsWith(QLatin1Char(':'))) {
            const QString name = part.mid(1);
            // A hand-made location with letters for an id, or an unknown document kind,
            // matches no route.
            if (name == QLatin1String("id") && !isDigits(segments[i]))
                return false;
            if (name == QLatin1String("docType") && !isDocKind(segments[i]))
                return false;
            found.insert(name, segments[i]);
        } else if (part != segments[i]) {
            return false;
        }
    }
    params = found;
    return true;
}

} // namespace

// Gives nothing for routes without an ":id" part, such as "/cash-bank/:uuid", so callers must
// handle the empty case.
std::optional<qint64> RouteMatch::id() const
{
    const auto found = params.find(QStringLiteral("id"));
    if (found == params.end())
        return std::nullopt;
    bool ok = false;
    const qint64 value = found->toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Built on the first call and kept until the program ends. Matches point into this list, so it
// must not be changed once built.
const QList<RouteDef> &routeTable()
{
    static const QList<RouteDef> table = buildTable();
    return table;
}

// Cuts at whichever of "?" and "#" comes first: "/invoices/7?tab=a#x" has them at 11 and 17, so
// the first 11 characters, "/invoices/7", remain.
QString locationPath(const QString &location)
{
    qsizetype end = location.size();
    for (QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return location.left(end);
}

RouteMatch matchRoute(const QString &location, const QVariant &extra)
{
    RouteMatch match;
    match.location = location;
    match.path = locationPath(location);
    match.extra = extra;
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        QString queryText = location.mid(q + 1);
        // Drops the fragment so that it does not become part of the last value: "a=1#top" is
        // parsed as "a=1".
        queryText = queryText.left(queryText.indexOf(QLatin1Char('#')) >= 0
                                       ? queryText.indexOf(QLatin1Char('#'))
                                       : queryText.size());
        const QUrlQuery query(queryText);
        for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded))
            match.query.insert(key, value);
    }
    // Empty parts are skipped here and in the patterns, so "/items/" finds the same page as
    // "/items", while "/" has no segments and finds none.
    const QStringList segments = match.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const RouteDef &route : routeTable()) {
        if (matchPattern(route.pattern, segments, match.params)) {
            match.route = &route;
            break;
        }
    }
    return match;
}

} // namespace tarsin
