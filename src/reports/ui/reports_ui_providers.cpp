#include "reports/ui/reports_ui_providers.h"

#include "platform/ui/native_folder_picker.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/ui/date_range_picker.h"

namespace tarsin {

namespace {

// The program's one custom-period dialog, whose "To" day never goes before its "From" day.
class DialogDateRangePicker final : public DateRangePicker
{
public:
    QCoro::Task<std::optional<std::pair<QDate, QDate>>> pickRange(QWidget *parent, QDate first,
                                                                  QDate last, QDate, QDate) override
    {
        // The dialog's own bounds are the reports' (2015 to the end of next year).
        const std::optional<DateRange> picked =
            co_await pickCustomDateRange(parent, customDateRange(first, last), nowUtcMillis());
        if (!picked)
            co_return std::nullopt;
        co_return std::pair(istDateTimeFromMillis(picked->fromMillis).date(),
                            istDateTimeFromMillis(picked->toMillis - 1).date());
    }
};

} // namespace

const Provider<FolderPicker> folderPickerProvider(QStringLiteral("folderPickerProvider"),
                                                  [](ProviderContainer &) {
                                                      return std::make_unique<NativeFolderPicker>();
                                                  });

const Provider<DateRangePicker>
    dateRangePickerProvider(QStringLiteral("dateRangePickerProvider"), [](ProviderContainer &) {
        return std::make_unique<DialogDateRangePicker>();
    });

} // namespace tarsin
