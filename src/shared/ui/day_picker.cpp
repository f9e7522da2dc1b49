/*
 * Lets the user pick one day and converts between instants and IST days at both ends. The initial
 * instant becomes the calendar's starting day, the dialog finishes with a QDate from either the
 * calendar or the confirm button, and that date becomes an instant again.
 */
#include "shared/ui/day_picker.h"

#include "shared/ist_date.h"
#include "shared/ui/app_dialog.h"

#include <QCalendarWidget>
#include <QPushButton>

namespace tarsin {

QCoro::Task<std::optional<std::int64_t>> pickIstDay(QWidget *parent, const DayPickerSetup &setup,
                                                    std::int64_t initialMillis)
{
    const QDate start = istDateTimeFromMillis(initialMillis).date();
    // The builder refers to the caller's setup instead of copying it, so the setup must live until
    // the awaited dialog has been built.
    std::function<AppDialog *(QWidget *)> build = [&setup, start](QWidget *window) {
        auto *dialog = new AppDialog(setup.title, window, setup.width > 0 ? setup.width : 360);
        dialog->setObjectName(setup.dialogName);
        auto *calendar = new QCalendarWidget(dialog);
        calendar->setObjectName(setup.calendarName);
        calendar->setDateRange(setup.first, setup.last);
        calendar->setSelectedDate(start);
        dialog->setContent(calendar);
        if (!setup.ignoresActivation) {
            QObject::connect(calendar, &QCalendarWidget::activated, dialog,
                             [dialog](QDate date) { dialog->finishWith(date); });
        }
        if (!setup.cancelName.isEmpty()) {
            QPushButton *cancel =
                dialog->addAction(QStringLiteral("Cancel"), ButtonVariant::Plain, setup.cancelName);
            QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        }
        QPushButton *ok = dialog->addAction(setup.okText, ButtonVariant::Filled, setup.okName);
        QObject::connect(ok, &QPushButton::clicked, dialog,
                         [dialog, calendar] { dialog->finishWith(calendar->selectedDate()); });
        return dialog;
    };
    const auto answer = co_await showResponsiveDialog(parent, std::move(build));
    if (!answer)
        co_return std::nullopt;
    const QDate day = answer->toDate();
    // The time of day is lost on the way: starting from 0, which is 05:30 IST on 1 January 1970,
    // and confirming that day gives -19800000.
    co_return istMidnightMillis(day.year(), day.month(), day.day());
}

} // namespace tarsin
