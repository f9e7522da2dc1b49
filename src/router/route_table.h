#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

namespace tarsin {

// Shell pages show inside the main layout; full-screen pages cover it.
enum class PageKind { Shell, FullScreen };

// One row of the route table. The pattern's segments are fixed words or parameters
// (":id" digits only, ":docType" a pre-sale document kind's wire text, ":uuid" any one
// segment).
struct RouteDef
{
    QString pattern;
    PageKind kind;
    QString title; // of the screen that the route shows
};

// A location resolved against the table.
struct RouteMatch
{
    const RouteDef *route = nullptr; // null: no route matches
    QString location;                // as navigated to, query included
    QString path;                    // the matched location, without the query
    QMap<QString, QString> params;   // path parameters by name, without the colon
    QMap<QString, QString> query;
    QVariant extra; // given by the navigating code

    bool isShell() const { return route && route->kind == PageKind::Shell; }
    // The ":id" parameter, when the route has one.
    std::optional<qint64> id() const;
};

// Every route of the program, in matching order: fixed paths before the ":id" routes that
// would also take them.
const QList<RouteDef> &routeTable();

// The first route that takes the location's path; a match without a route otherwise.
RouteMatch matchRoute(const QString &location, const QVariant &extra = {});

// The location without its query ("?...") and fragment.
QString locationPath(const QString &location);

} // namespace tarsin
