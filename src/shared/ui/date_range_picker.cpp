/*
 * Asks for a custom period with two linked calendars and turns the answer into a DateRange. The
 * current period's instants become IST days held within the pickable bounds, a builder lays those
 * days out in a dialog, and the coroutine waits for its answer. Apply packs both days into a
 * two-item list, From first, and the coroutine reads them back in that order.
 */
#include "shared/ui/date_range_picker.h"

#include "shared/ist_date.h"
#include "shared/ui/app_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarsin {

namespace {

// Both widgets belong to box, and row only places them. The label is named after its calendar, for
// example dateRangeFromCalendarLabel.
QCalendarWidget *addCalendar(QWidget *box, QHBoxLayout *row, const QString &title,
                             const QString &objectName)
{
    auto *column = new QVBoxLayout;
    auto *label = new QLabel(title, box);
    label->setObjectName(objectName + QStringLiteral("Label"));
    auto *calendar = new QCalendarWidget(box);
    calendar->setObjectName(objectName);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    label->setBuddy(calendar);
    column->addWidget(label);
    column->addWidget(calendar);
    row->addLayout(column);
    return calendar;
}

// std::clamp needs first to be no later than last. The end day is clamped from startDay, which has
// itself already been held at or before last, so that order is kept.
QDate clampDay(QDate day, QDate first, QDate last)
{
    return std::clamp(day, first, last);
}

} // namespace

QDate firstPickableDay()
{
    return QDate(2015, 1, 1);
}

// The year is read in IST: 20:00 UTC on 31 December 2025 is already 01:30 on 1 January 2026 there,
// which makes the last day 31 December 2027.
QDate lastPickableDay(std::int64_t nowUtcMillis)
{
    const auto year = static_cast<int>(istDateTimeFromMillis(nowUtcMillis).year);
    return QDate(year + 1, 12, 31);
}

QCoro::Task<std::optional<DateRange>> pickCustomDateRange(QWidget *parent, DateRange current,
                                                          std::int64_t nowUtcMillis)
{
    const QDate first = firstPickableDay();
    const QDate last = lastPickableDay(nowUtcMillis);
    // An empty or inverted period still opens on one valid day.
    const QDate startDay = clampDay(istDateTimeFromMillis(current.fromMillis).date(), first, last);
    // The period's end is exclusive, so one millisecond comes off to reach the last day inside it:
    // a period ending at 1 May 00:00 IST shows 30 April.
    const QDate endDay =
        clampDay(istDateTimeFromMillis(std::max(current.fromMillis, current.toMillis - 1)).date(),
                 startDay, last);
    DialogBuilder build = [first, last, startDay, endDay](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Custom period"), window, 680);
        dialog->setObjectName(QStringLiteral("dateRangePicker"));
        auto *box = new QWidget(dialog);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        QCalendarWidget *from =
            addCalendar(box, row, QStringLiteral("From"), QStringLiteral("dateRangeFromCalendar"));
        QCalendarWidget *to =
            addCalendar(box, row, QStringLiteral("To"), QStringLiteral("dateRangeToCalendar"));
        from->setDateRange(first, last);
        from->setSelectedDate(startDay);
        // The To calendar is bounded here as well, because the handler below runs only when the
        // From day changes later.
        to->setDateRange(startDay, last);
        to->setSelectedDate(endDay);
        // Moving the first day past the last drags the last day along with it.
        QObject::connect(from, &QCalendarWidget::selectionChanged, to,
                         [from, to, last] { to->setDateRange(from->selectedDate(), last); });
        dialog->setContent(box);
        QPushButton *cancel = dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain,
                                                QStringLiteral("dateRangeCancel"));
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        QPushButton *apply = dialog->addAction(QStringLiteral("Apply"), ButtonVariant::Filled,
                                               QStringLiteral("dateRangeApply"));
        QObject::connect(apply, &QPushButton::clicked, dialog, [dialog, from, to] {
            dialog->finishWith(QVariantList{from->selectedDate(), to->selectedDate()});
        });
        return dialog;
    };
    const auto answer = co_await showResponsiveDialog(parent, std::move(build));
    if (!answer)
        co_return std::nullopt;
    const QVariantList days = answer->toList();
    co_return customDateRange(days.at(0).toDate(), days.at(1).toDate());
}

} // namespace tarsin
