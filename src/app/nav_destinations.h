#pragma once

#include <QList>
#include <QString>

namespace tarsin {

// One entry of the sidebar and the command palette.
struct NavDestination
{
    QString label;
    QString icon; // the icon's name in the program's icon set
    QString path;
};

// The sixteen destinations in sidebar order; Settings is apart.
const QList<NavDestination> &navDestinations();
const NavDestination &settingsDestination();

// The location is the path itself or lies below it ("/items/..."); the query is ignored.
bool isDestinationActive(const QString &location, const QString &path);

// The top bar's title for a location.
QString topBarTitleFor(const QString &location);

} // namespace tarsin
