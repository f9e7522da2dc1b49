#pragma once

#include "platform/folder_picker.h"

#include <QStringList>

namespace tarsin {

// A picker that a test answers in advance; it remembers the confirm texts it was shown.
class FakeFolderPicker final : public FolderPicker
{
public:
    explicit FakeFolderPicker(std::optional<QString> answer = std::nullopt);

    void setAnswer(std::optional<QString> answer);
    const QStringList &confirmTexts() const { return m_confirmTexts; }

    QCoro::Task<std::optional<QString>> pickFolder(const QString &confirmButtonText) override;

private:
    std::optional<QString> m_answer;
    QStringList m_confirmTexts;
};

} // namespace tarsin
