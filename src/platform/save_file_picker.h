#pragma once

#include "platform/open_file_picker.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tarsin {

// The platform's native save dialog, opened on a suggested file name.
class SaveFilePicker
{
public:
    virtual ~SaveFilePicker() = default;

    // The chosen path, or nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> pickSaveFile(const QString &suggestedName,
                                                             const FileTypeGroup &types) = 0;
};

// A picker that a test answers in advance; it remembers the names it was offered.
class FakeSaveFilePicker final : public SaveFilePicker
{
public:
    explicit FakeSaveFilePicker(std::optional<QString> answer = std::nullopt)
        : m_answer(std::move(answer))
    {
    }
    void setAnswer(std::optional<QString> answer) { m_answer = std::move(answer); }
    const QStringList &suggestedNames() const { return m_suggested; }

    QCoro::Task<std::optional<QString>> pickSaveFile(const QString &suggestedName,
                                                     const FileTypeGroup &) override
    {
        m_suggested.append(suggestedName);
        co_return m_answer;
    }

private:
    std::optional<QString> m_answer;
    QStringList m_suggested;
};

} // namespace tarsin
