#pragma once

#include <QWidget>

namespace tarsin {

class AppRouter;

// Stands in for a screen that is not built yet: its title, and a way back for full-screen
// routes.
class PlaceholderPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderPage)

public:
    PlaceholderPage(const QString &title, bool fullScreen, AppRouter &router,
                    QWidget *parent = nullptr);
};

// A location that matches no route, or a redirect that went round too often.
class RouteErrorPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouteErrorPage)

public:
    RouteErrorPage(const QString &location, const QString &error, AppRouter &router,
                   QWidget *parent = nullptr);
};

} // namespace tarsin
