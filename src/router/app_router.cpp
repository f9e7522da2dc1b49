/*
 * Passes requested locations through the redirect and the route table, and keeps the results as
 * stack entries. The constructor adds the first entry without emitting changed(), and pop()
 * refuses to take the last one, so current() has an entry to return. A redirect loop becomes an
 * entry with a null route plus an error text.
 */
#include "router/app_router.h"

namespace tarsin {

AppRouter::AppRouter(Redirect redirect, const QString &initialLocation, QObject *parent)
    : QObject(parent)
    , m_redirect(std::move(redirect))
{
    const std::optional<QString> target = resolve(initialLocation);
    RouteMatch match = matchRoute(target.value_or(initialLocation));
    if (!target)
        match.route = nullptr; // the error page
    m_stack.append(match);
}

std::optional<QString> AppRouter::resolve(const QString &location)
{
    QString at = location;
    // With a limit of 5 the callback runs up to six times: five redirects may be followed, and the
    // sixth call must accept the location.
    for (int hops = 0; hops <= kRedirectLimit; ++hops) {
        const std::optional<QString> next =
            m_redirect ? m_redirect(locationPath(at)) : std::nullopt;
        if (!next) {
            m_error.clear();
            return at;
        }
        at = *next;
    }
    m_error = QStringLiteral("Too many redirects at ") + location;
    return std::nullopt;
}

void AppRouter::replaceWith(const QString &location, const QVariant &extra)
{
    const std::optional<QString> target = resolve(location);
    RouteMatch match = matchRoute(target.value_or(location), target ? extra : QVariant());
    if (!target)
        match.route = nullptr;
    m_stack = {match};
    emit changed();
}

void AppRouter::go(const QString &location, const QVariant &extra)
{
    replaceWith(location, extra);
}

void AppRouter::push(const QString &location, const QVariant &extra)
{
    const std::optional<QString> target = resolve(location);
    // A redirected push (onboarding, lock) replaces everything, like go().
    if (!target || *target != location) {
        replaceWith(location, extra);
        return;
    }
    m_stack.append(matchRoute(location, extra));
    emit changed();
}

bool AppRouter::pop()
{
    if (!canPop())
        return false;
    m_stack.removeLast();
    emit changed();
    return true;
}

void AppRouter::refresh()
{
    ++m_refreshCount;
    const QString location = current().location;
    const std::optional<QString> target = resolve(location);
    if (target && *target == location)
        return;
    // Only the top entry was checked, yet the whole stack goes, and the old extra is not carried
    // over.
    replaceWith(target.value_or(location), {});
}

} // namespace tarsin
