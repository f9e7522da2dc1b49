#pragma once

#include "database/app_database_provider.h"
#include "shared/providers/provider_container.h"
#include "shared/qt_printers.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tarsin::test {

// A shown window over a container whose database is a real file in a temporary folder.
class ItemsUiTest : public ::testing::Test
{
protected:
    explicit ItemsUiTest(std::vector<ProviderOverride> overrides = {})
    {
        overrides.push_back(appDatabaseProvider.overrideWith([this](ProviderContainer &) {
            return std::make_unique<AppDatabase>([path = m_folder.path()] { return path; });
        }));
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        window.resize(900, 700);
        window.show();
    }
    ~ItemsUiTest() override
    {
        // Widgets go before the objects of the container that they watch.
        QList<QPointer<QWidget>> dialogs;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != &window && qobject_cast<QDialog *>(top))
                dialogs.append(top);
        }
        for (const QPointer<QWidget> &dialog : dialogs)
            delete dialog.data(); // a dialog may already have gone with its parent
        qDeleteAll(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        m_container->disposeAll();
    }

    ProviderContainer &container() { return *m_container; }
    // Runs f on the worker of the database the widgets watch, and waits for it.
    template <class F> auto run(F &&f)
    {
        return await(m_container->read(appDatabaseProvider).run(std::forward<F>(f)));
    }

    // Shows a dialog the way the program does, parented to the window.
    AppDialog *open(AppDialog *dialog)
    {
        dialog->show();
        return dialog;
    }

    // The visible top-level dialog with that object name, once it shows.
    QWidget *waitForDialog(const QString &objectName)
    {
        QWidget *found = nullptr;
        spinUntil([&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == objectName && top->isVisible())
                    found = top;
            }
            return found != nullptr;
        });
        return found;
    }

    template <class W = QWidget> W *child(QWidget *root, const QString &objectName)
    {
        W *found = nullptr;
        spinUntil([&] {
            for (W *w : root->findChildren<W *>(objectName)) {
                if (!w->isHidden())
                    found = w;
            }
            return found != nullptr;
        });
        return found;
    }

    void click(QWidget *root, const QString &objectName)
    {
        auto *button = child<QAbstractButton>(root, objectName);
        ASSERT_NE(button, nullptr) << objectName.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void type(QWidget *root, const QString &objectName, const QString &text, bool enter = false)
    {
        auto *field = child<QLineEdit>(root, objectName);
        ASSERT_NE(field, nullptr) << objectName.toStdString();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
    }

    // The message the window's snack bar shows, once one shows.
    QString snack(QWidget *anyWidget)
    {
        SnackBar *bar = SnackBar::of(anyWidget);
        spinUntil([&] { return bar->isShowing(); }, 5000);
        return bar->currentMessage();
    }

    // Waits until the window's snack bar shows exactly text, then clears it for the next one.
    ::testing::AssertionResult showsSnack(QWidget *anyWidget, const QString &text)
    {
        SnackBar *bar = SnackBar::of(anyWidget);
        const bool shown =
            spinUntil([&] { return bar->isShowing() && bar->currentMessage() == text; }, 5000);
        const QString seen = bar->currentMessage();
        bar->replace(QString(), 1);
        spinUntil([&] { return !bar->isShowing(); });
        if (!shown)
            return ::testing::AssertionFailure()
                   << "the snack bar shows \"" << seen.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    QWidget window;

protected:
    const TempAppFolder &folder() const { return m_folder; }

private:
    TempAppFolder m_folder;
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace tarsin::test
