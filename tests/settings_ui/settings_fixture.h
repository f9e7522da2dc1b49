#pragma once

#include "settings/settings_desktop_launcher.h"
#include "shared/ui/snack_bar.h"

#include <QTimer>
#include <QWidget>

#include "app_ui/app_fixture.h"

namespace tarsin::test {

// Records what the settings ask of the desktop, and answers as told.
class RecordingLauncher final : public DesktopLauncher
{
public:
    bool openFolder(const QString &path) override
    {
        folders.append(path);
        return folderOpens;
    }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    bool folderOpens = true;
    QStringList folders;
    QList<QUrl> urls;
};

// A profile, a launcher double and a window of a given width for the settings screens.
class SettingsFixture : public AppFixture
{
public:
    SettingsFixture()
        : AppFixture({desktopLauncherProvider.overrideWith([this](ProviderContainer &) {
            auto launcher = std::make_unique<RecordingLauncher>();
            m_launcher = launcher.get();
            return launcher;
        })})
    {
        window.resize(1200, 900);
    }
    RecordingLauncher &launcher()
    {
        container().read(desktopLauncherProvider);
        return *m_launcher;
    }

    // The snack on screen (waiting for one), then dismissed so the next can show.
    QString takeSnack(int timeoutMs = 5000)
    {
        SnackBar *bar = SnackBar::of(&window);
        if (!spinUntil([&] { return bar->isShowing(); }, timeoutMs))
            return QString();
        const QString message = bar->currentMessage();
        bar->findChild<QTimer *>()->start(0);
        spinUntil([&] { return !bar->isShowing() || bar->currentMessage() != message; }, 1000);
        return message;
    }
    bool hasSnack() { return SnackBar::of(&window)->isShowing(); }

    SqlRow profileRow(const QString &columns)
    {
        return *database().run([columns](Connection &c) {
            return c.queryOne(QStringLiteral("SELECT ") + columns +
                              QStringLiteral(" FROM company_profile"));
        });
    }

    QWidget window;

private:
    RecordingLauncher *m_launcher = nullptr;
};

template <class W> W *child(QObject *root, const QString &name)
{
    return root->findChild<W *>(name);
}

} // namespace tarsin::test
