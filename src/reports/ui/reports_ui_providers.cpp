#include "reports/ui/reports_ui_providers.h"

#include "platform/ui/native_folder_picker.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>

namespace tarsin {

namespace {

class DialogDateRangePicker final : public DateRangePicker
{
public:
    QCoro::Task<std::optional<std::pair<QDate, QDate>>>
    pickRange(QWidget *parent, QDate first, QDate last, QDate earliest, QDate latest) override
    {
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Custom period"));
        auto *form = new QFormLayout(&dialog);
        auto *from = new QDateEdit(first, &dialog);
        auto *to = new QDateEdit(last, &dialog);
        for (QDateEdit *edit : {from, to}) {
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            edit->setDateRange(earliest, latest);
        }
        form->addRow(QStringLiteral("From"), from);
        form->addRow(QStringLiteral("To"), to);
        auto *buttons =
            new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        if (dialog.exec() != QDialog::Accepted)
            co_return std::nullopt;
        co_return std::pair(from->date(), to->date());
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
