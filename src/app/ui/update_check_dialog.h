#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace tarsin {

class AppDialog;
class ProviderContainer;

// "Update available": offers to open the download page; the program never installs anything
// itself.
class UpdateDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialog)

public:
    UpdateDialog(const QString &version, const std::optional<QString> &notes, AppDialog *dialog);

    static AppDialog *build(ProviderContainer &container, const QString &version,
                            const std::optional<QString> &notes, QWidget *window);
};

// Closes the dialog, then asks the desktop to open the download page; the outcome is not
// checked.
void openDownloadPage(ProviderContainer &container, AppDialog *dialog);

} // namespace tarsin
