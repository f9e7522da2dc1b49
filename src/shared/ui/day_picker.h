#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace tarsin {

// What a day-picking dialog shows; the object names let each screen's tests find its picker.
// No default member initialisers: GCC 12 drops them when a coroutine braces the setup.
struct DayPickerSetup
{
    QString title;
    QString dialogName;
    QString calendarName;
    QString okText;
    QString okName;
    QString cancelName; // no "Cancel" button when empty
    QDate first;
    QDate last;
    int width;              // 360 when 0
    bool ignoresActivation; // else a double click or Enter in the calendar picks the day
};

// A calendar dialog that starts on the IST day of `initialMillis` and gives the IST midnight
// (UTC milliseconds of 00:00 Asia/Kolkata) of the picked day, or nothing when dismissed. The
// machine's time zone is never consulted, so a day is stored the same wherever the program runs.
QCoro::Task<std::optional<std::int64_t>> pickIstDay(QWidget *parent, const DayPickerSetup &setup,
                                                    std::int64_t initialMillis);

} // namespace tarsin
