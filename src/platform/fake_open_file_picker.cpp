/*
 * Replaces the file dialog in tests: pickFile() records the requested types and answers at once,
 * so the answer must be set beforehand.
 */
#include "platform/fake_open_file_picker.h"

namespace tarsin {

FakeOpenFilePicker::FakeOpenFilePicker(std::optional<QString> answer)
    : m_answer(std::move(answer))
{
}

void FakeOpenFilePicker::setAnswer(std::optional<QString> answer)
{
    m_answer = std::move(answer);
}

QCoro::Task<std::optional<QString>> FakeOpenFilePicker::pickFile(const FileTypeGroup &types)
{
    m_shownTypes.append(types);
    co_return m_answer;
}

} // namespace tarsin
