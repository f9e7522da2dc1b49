#pragma once

#include "platform/folder_picker.h"
#include "shared/providers/provider.h"

#include <QCoro/QCoroTask>
#include <QDate>

#include <optional>
#include <utility>

class QWidget;

namespace tarsin {

// The folder the report exports are written to.
extern const Provider<FolderPicker> folderPickerProvider;

// Asks for the first and last day of a custom report period.
class DateRangePicker
{
public:
    virtual ~DateRangePicker() = default;
    virtual QCoro::Task<std::optional<std::pair<QDate, QDate>>>
    pickRange(QWidget *parent, QDate first, QDate last, QDate earliest, QDate latest) = 0;
};

extern const Provider<DateRangePicker> dateRangePickerProvider;

} // namespace tarsin
