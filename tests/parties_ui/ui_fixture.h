#pragma once

#include "database/app_database_provider.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarsin::test {

// A shown window and a provider container over a real database in a temporary folder; writes
// made through db() notify the container's live providers like the program's own.
class UiFixture
{
public:
    UiFixture()
        : m_container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([path = m_folder.path()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([path] { return path; });
              })}))
    {
        window.resize(1000, 800);
        window.show();
    }
    ~UiFixture() { m_container->disposeAll(); }
    UiFixture(const UiFixture &) = delete;
    UiFixture &operator=(const UiFixture &) = delete;

    ProviderContainer &container() { return *m_container; }
    AppDatabase &db() { return m_container->read(appDatabaseProvider); }
    template <class F> auto run(F &&f) { return await(db().run(std::forward<F>(f))); }

    QWidget window;

private:
    TempAppFolder m_folder;
    std::unique_ptr<ProviderContainer> m_container;
};

// The visible dialog of that object name, once it is open.
inline AppDialog *openDialog(QWidget &window, const QString &name)
{
    AppDialog *found = nullptr;
    spinUntil([&] {
        for (AppDialog *dialog : window.findChildren<AppDialog *>(name)) {
            if (dialog->isVisible()) {
                found = dialog;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Waits until the dialog is hidden or gone; dialogs are deleted once they close.
inline bool closes(const QPointer<AppDialog> &dialog)
{
    return spinUntil([&] { return !dialog || !dialog->isVisible(); });
}

inline void click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QPushButton *>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// Waits until the window's snack bar shows a message that matches, skipping the messages
// shown before it.
inline bool snackMatches(QWidget &window, const std::function<bool(const QString &)> &matches)
{
    return spinUntil([&] {
        SnackBar *bar = SnackBar::of(&window);
        if (matches(bar->currentMessage()))
            return true;
        if (bar->isShowing()) {
            if (auto *timer = bar->findChild<QTimer *>())
                timer->start(0);
        }
        return false;
    });
}

inline bool snackShows(QWidget &window, const QString &text)
{
    return snackMatches(window, [&](const QString &message) { return message == text; });
}

// Lets the database worker and the event loop finish what is under way.
inline void settle(AppDatabase &db)
{
    await(db.run([](Connection &) {}));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace tarsin::test
