#pragma once

#include "platform/open_file_picker.h"

#include <QList>

namespace tarsin {

// A picker that a test answers in advance; it remembers the type groups it was shown.
class FakeOpenFilePicker final : public OpenFilePicker
{
public:
    explicit FakeOpenFilePicker(std::optional<QString> answer = std::nullopt);

    void setAnswer(std::optional<QString> answer);
    const QList<FileTypeGroup> &shownTypes() const { return m_shownTypes; }

    QCoro::Task<std::optional<QString>> pickFile(const FileTypeGroup &types) override;

private:
    std::optional<QString> m_answer;
    QList<FileTypeGroup> m_shownTypes;
};

} // namespace tarsin
