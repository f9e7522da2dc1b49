#pragma once

#include "database/app_database_provider.h"
#include "money/books_fixture.h"
#include "passcode/passcode_record.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "shared/ui/snack_bar.h"
#include "support/fixed_clock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app_ui/app_fixture.h"

namespace tarsin::test {

// A shown window over a real shop, the clock at 10:00 IST on 1 June 2025.
class YearEndUi : public AppFixture
{
public:
    explicit YearEndUi(std::vector<ProviderOverride> extra = {})
        : AppFixture(std::move(extra))
    {
        window.resize(1100, 800);
        window.show();
    }

    // On the container's own database, so its live lists follow.
    template <class F> auto run(F &&f)
    {
        return await(container().read(appDatabaseProvider).run(std::forward<F>(f)));
    }
    void settle()
    {
        run([](Connection &) {});
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The visible widget of that name anywhere in the window (dialogs included), once shown.
    template <class W = QWidget> W *shown(const QString &name, int timeoutMs = 5000)
    {
        W *found = nullptr;
        spinUntil(
            [&] {
                for (W *w : window.findChildren<W *>(name)) {
                    if (w->isVisible()) {
                        found = w;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }
    QString labelText(const QString &name)
    {
        auto *label = shown<QLabel>(name);
        return label ? label->text() : QStringLiteral("<no %1>").arg(name);
    }
    void click(const QString &name)
    {
        auto *button = shown<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void type(const QString &field, const QString &text)
    {
        auto *edit = shown<QLineEdit>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Waits for a snack with that text, skipping those shown before it.
    bool snackShows(const QString &text)
    {
        return spinUntil([&] {
            SnackBar *bar = SnackBar::of(&window);
            if (bar->isShowing() && bar->currentMessage() == text)
                return true;
            if (bar->isShowing())
                if (auto *timer = bar->findChild<QTimer *>())
                    timer->start(0);
            return false;
        });
    }
    bool hasSnack() { return SnackBar::of(&window)->isShowing(); }
    // Ends the snack on show at once, so a later check sees only what comes after it.
    bool dismissSnack()
    {
        return spinUntil([&] {
            SnackBar *bar = SnackBar::of(&window);
            if (bar->isShowing())
                if (auto *timer = bar->findChild<QTimer *>())
                    timer->start(0);
            return !bar->isShowing();
        });
    }

    static void storePasscode(const QString &pin)
    {
        PasscodeService service;
        PasscodeRecord record;
        record.salt = service.newSalt();
        record.iterations = 10;
        record.hash = service.hashPasscode(pin, record.salt, record.iterations);
        record.length = int(pin.size());
        PasscodeStore().save(record);
    }

    FixedClock clock{books::day(2025, 6, 1) + 10 * 3'600'000};
    QWidget window;
};

} // namespace tarsin::test
