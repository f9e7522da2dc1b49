#pragma once

#include "database/connection.h"
#include "database/tables/all_tables.h"
#include "shared/qt_printers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

#include "parties_ui/ui_fixture.h"

namespace tarsin::test {

// What an opener gave once its dialog closed: `done` turns true, `value` holds the result.
template <class T> struct Opened
{
    bool done = false;
    std::optional<T> value;
};

// Starts the opener and returns at once; the result lands in `into` when the dialog closes.
template <class T>
void startOpener(std::function<QCoro::Task<std::optional<T>>()> opener, Opened<T> &into)
{
    [](std::function<QCoro::Task<std::optional<T>>()> open, Opened<T> *out) -> QCoro::Task<> {
        out->value = co_await open();
        out->done = true;
    }(std::move(opener), &into);
}

// The visible top-level widget of that object name (a day picker, say), once it shows.
inline QWidget *visibleTopLevel(const QString &name)
{
    QWidget *found = nullptr;
    spinUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == name) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Picks the day in the day picker of that object name and confirms it.
inline void pickDay(const QString &pickerName, const QString &calendarName, const QString &okName,
                    QDate day)
{
    QWidget *picker = visibleTopLevel(pickerName);
    ASSERT_NE(picker, nullptr) << pickerName.toStdString();
    picker->findChild<QCalendarWidget *>(calendarName)->setSelectedDate(day);
    QTest::mouseClick(picker->findChild<QPushButton *>(okName), Qt::LeftButton);
}

template <class T> T *child(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

inline Party partyById(UiFixture &ui, std::int64_t id)
{
    return ui.run([id](Connection &c) {
        return c.select<PartiesTable>(QStringLiteral("SELECT * FROM parties WHERE id = ?"), {id})
            .front();
    });
}

} // namespace tarsin::test
