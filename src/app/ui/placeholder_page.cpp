#include "app/ui/placeholder_page.h"

#include "router/app_router.h"
#include "shared/ui/responsive.h"
#include "shared/ui/ui_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

PlaceholderPage::PlaceholderPage(const QString &title, bool fullScreen, AppRouter &router,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(pagePaddingFor(WindowSizeClass::Expanded));
    // Only a full-screen page gets a Back button here; a page inside the shell is left without
    // one.
    if (fullScreen) {
        QPushButton *back = makeButton(QStringLiteral("Back"), ButtonVariant::Plain, this,
                                       QStringLiteral("placeholderBack"));
        connect(back, &QPushButton::clicked, this, [&router] {
            // pop() returns false when it could not go back, for example when this page is the
            // only one. Going to /home then keeps the button from doing nothing.
            if (!router.pop())
                router.go(QStringLiteral("/home"));
        });
        layout->addWidget(back, 0, Qt::AlignLeft);
    }
    layout->addWidget(
        makeLabel(title, TextSlot::HeadlineMedium, this, QStringLiteral("placeholderTitle")));
    layout->addStretch();
}

RouteErrorPage::RouteErrorPage(const QString &location, const QString &error, AppRouter &router,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("routeErrorPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(pagePaddingFor(WindowSizeClass::Expanded));
    // This stretch and the one at the end share the spare height, which keeps the text and button
    // in the middle.
    layout->addStretch();
    layout->addWidget(makeLabel(QStringLiteral("Page not found"), TextSlot::HeadlineMedium, this),
                      0, Qt::AlignHCenter);
    // The router's error text takes precedence, and the location is shown only when that text is
    // empty.
    layout->addWidget(makeMutedLabel(error.isEmpty() ? location : error, TextSlot::BodyMedium, this,
                                     QStringLiteral("routeErrorText")),
                      0, Qt::AlignHCenter);
    QPushButton *home = makeButton(QStringLiteral("Go to Dashboard"), ButtonVariant::Filled, this,
                                   QStringLiteral("routeErrorHome"));
    connect(home, &QPushButton::clicked, this, [&router] { router.go(QStringLiteral("/home")); });
    layout->addWidget(home, 0, Qt::AlignHCenter);
    layout->addStretch();
}

} // namespace tarsin
