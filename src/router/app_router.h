#pragma once

#include "router/route_table.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

namespace tarsin {

// The navigation state: a stack of matched locations, the top one shown. go() replaces the
// stack (sections, redirects), push() stacks a page the user comes back from (editors,
// detail pages). Every navigation and every refresh runs the redirect first.
class AppRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRouter)

public:
    using Redirect = std::function<std::optional<QString>(const QString &path)>;
    static constexpr int kRedirectLimit = 5;

    explicit AppRouter(Redirect redirect, const QString &initialLocation = QStringLiteral("/home"),
                       QObject *parent = nullptr);

    const RouteMatch &current() const { return m_stack.constLast(); }
    const QList<RouteMatch> &stack() const { return m_stack; }
    // Set when the redirects went round more than the limit; the error page shows it.
    const QString &errorText() const { return m_error; }

    void go(const QString &location, const QVariant &extra = {});
    void push(const QString &location, const QVariant &extra = {});
    // Closes the top page; false when it is the only one.
    bool pop();
    bool canPop() const { return m_stack.size() > 1; }

    // Runs the redirect again for the current location (the providers it reads changed).
    void refresh();
    int refreshCount() const { return m_refreshCount; }

signals:
    void changed();

private:
    // The location after the redirects, or nothing past the limit.
    std::optional<QString> resolve(const QString &location);
    void replaceWith(const QString &location, const QVariant &extra);

    Redirect m_redirect;
    QList<RouteMatch> m_stack;
    QString m_error;
    int m_refreshCount = 0;
};

} // namespace tarsin
