#pragma once

#include "platform/save_file_picker.h"

#include <QPointer>
#include <QWidget>

namespace tarsin {

// The save dialog of the platform (QFileDialog with the native dialog where there is one).
class NativeSaveFilePicker final : public SaveFilePicker
{
public:
    explicit NativeSaveFilePicker(QWidget *parent = nullptr);

    QCoro::Task<std::optional<QString>> pickSaveFile(const QString &suggestedName,
                                                     const FileTypeGroup &types) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace tarsin
