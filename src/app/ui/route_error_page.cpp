/*
 * Builds a centred column with a title, one muted line of detail and a button that leads back to
 * /home.
 */
#include "app/ui/route_error_page.h"

#include "router/app_router.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

RouteErrorPage::RouteErrorPage(const QString &location, const QString &error, AppRouter &router,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("routeErrorPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(pagePaddingFor(WindowSizeClass::Expanded));
    layout->addStretch();
    layout->addWidget(makeLabel(QStringLiteral("Page not found"), TextSlot::HeadlineMedium, this),
                      0, Qt::AlignHCenter);
    // A non-empty error is shown as it is; with an empty one the location takes its place, so the
    // line still says which address failed.
    layout->addWidget(makeMutedLabel(error.isEmpty() ? location : error, TextSlot::BodyMedium, this,
                                     QStringLiteral("routeErrorText")),
                      0, Qt::AlignHCenter);
    QPushButton *home = makeButton(QStringLiteral("Go to Dashboard"), ButtonVariant::Filled, this,
                                   QStringLiteral("routeErrorHome"));
    // The router is captured by reference and must outlive this page. Passing this as the context
    // ends the connection with the page.
    connect(home, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/home")); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace tarsin
