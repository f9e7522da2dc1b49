#include "platform/system_color_scheme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>

namespace tarsin {

SystemColorScheme::SystemColorScheme(QObject *parent)
    : QObject(parent)
{
    // Before the program sets its own palette, the application's palette is the platform
    // theme's.
    const bool paletteDark =
        qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    m_dark = readSystemDark(paletteDark);
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
}

bool SystemColorScheme::readSystemDark(bool fallback)
{
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\"
                       "Personalize"),
        QSettings::NativeFormat);
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid())
        return light.toInt() == 0;
#endif
    return fallback;
}

void SystemColorScheme::setDarkForTest(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit changed(dark);
}

bool SystemColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    // Windows says so in its settings, read again whenever the platform reports a theme
    // change or the program comes to the front; elsewhere the start-up answer stands.
    const bool recheck =
        event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationActivate;
    if (watched == qGuiApp && recheck) {
        const bool dark = readSystemDark(m_dark);
        if (dark != m_dark) {
            m_dark = dark;
            emit changed(dark);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarsin
