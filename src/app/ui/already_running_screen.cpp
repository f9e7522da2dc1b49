/*
 * Builds a small notice window whose one button quits the application. It takes its colours from a
 * palette and style sheet set on the widget itself, not on the application, so it works without
 * providers or stored settings.
 */
#include "app/ui/already_running_screen.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

AlreadyRunningScreen::AlreadyRunningScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("alreadyRunningScreen"));
    setWindowTitle(QStringLiteral("Tarsin"));
    // Always the light theme: the stored mode is not read by a second instance.
    const AppTheme &theme = lightAppTheme();
    setPalette(theme.palette());
    setAutoFillBackground(true);
    setStyleSheet(theme.styleSheet());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    // This stretch and the one after the button share the spare height, which keeps the block
    // centred vertically.
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(appIcon(QStringLiteral("info"), theme.scheme.primary).pixmap(40, 40));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(makeLabel(QStringLiteral("Tarsin is already running"), TextSlot::TitleLarge,
                                this, QStringLiteral("alreadyRunningTitle")),
                      0, Qt::AlignHCenter);
    QLabel *hint =
        makeLabel(QStringLiteral("Switch to the open Tarsin window. You can close this one."),
                  TextSlot::BodyMedium, this, QStringLiteral("alreadyRunningHint"));
    hint->setAlignment(Qt::AlignCenter);
    // Without wrapping, the whole sentence would set the window's minimum width.
    hint->setWordWrap(true);
    layout->addWidget(hint);
    QPushButton *close = makeButton(QStringLiteral("Close"), ButtonVariant::Filled, this,
                                    QStringLiteral("alreadyRunningClose"));
    // Quits the event loop instead of merely closing the window, so the process does not depend on
    // which windows are open.
    connect(close, &QPushButton::clicked, qApp, &QApplication::quit);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    layout->addStretch();
    resize(480, 320);
}

} // namespace tarsin
