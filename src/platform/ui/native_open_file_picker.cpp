/*
 * Shows the platform's open-file dialog and gives back the chosen path, or none when the user
 * cancels. The label of the type group heads the filter and is also the key under which the last
 * folder is remembered.
 */
#include "platform/ui/native_open_file_picker.h"

#include "platform/last_folders.h"

#include <QFileDialog>

namespace tarsin {

NativeOpenFilePicker::NativeOpenFilePicker(QWidget *parent)
    : m_parent(parent)
{
}

QString NativeOpenFilePicker::nameFilter(const FileTypeGroup &types)
{
    QStringList patterns;
    // Extensions come without their dot: "jpg" becomes the pattern "*.jpg".
    for (const QString &extension : types.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return types.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QCoro::Task<std::optional<QString>> NativeOpenFilePicker::pickFile(const FileTypeGroup &types)
{
    const QString path = QFileDialog::getOpenFileName(
        m_parent, QString(), lastFolders::startFolder(types.label, types.startFolder),
        nameFilter(types));
    if (path.isEmpty())
        co_return std::nullopt;
    // Losing the memory of the folder costs nothing but one more click next time.
    lastFolders::remember(types.label, path);
    co_return path;
}

} // namespace tarsin
