#pragma once

#include <QWidget>

namespace tarsin {

class AppRouter;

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
