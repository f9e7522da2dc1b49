/*
 * Supplies the import screen's two choosers through providers, the file chooser from the platform
 * code and the folder chooser as a Qt dialog wrapped in the coroutine interface.
 */
#include "import/ui/import_pickers.h"

#include "platform/ui/native_open_file_picker.h"

#include <QFileDialog>

namespace tarsin {

namespace {

class ImportFolderDialogPicker final : public FolderPicker
{
public:
    QCoro::Task<std::optional<QString>> pickFolder(const QString &confirmButtonText) override
    {
        QFileDialog dialog(nullptr, confirmButtonText);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setLabelText(QFileDialog::Accept, confirmButtonText);
        // exec runs its own event loop and this coroutine never suspends, yet other events are
        // handled meanwhile, so the caller may be gone afterwards. Cancelling and an empty
        // selection give the same empty result.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            co_return std::nullopt;
        co_return dialog.selectedFiles().constFirst();
    }
};

} // namespace

const Provider<OpenFilePicker>
    importFilePickerProvider(QStringLiteral("importFilePickerProvider"), [](ProviderContainer &) {
        return std::make_unique<NativeOpenFilePicker>();
    });

const Provider<FolderPicker> importFolderPickerProvider(
    QStringLiteral("importFolderPickerProvider"),
    [](ProviderContainer &) { return std::make_unique<ImportFolderDialogPicker>(); });

} // namespace tarsin
