#include "platform/fake_folder_picker.h"

namespace tarsin {

FakeFolderPicker::FakeFolderPicker(std::optional<QString> answer)
    : m_answer(std::move(answer))
{
}

void FakeFolderPicker::setAnswer(std::optional<QString> answer)
{
    m_answer = std::move(answer);
}

QCoro::Task<std::optional<QString>> FakeFolderPicker::pickFolder(const QString &confirmButtonText)
{
    m_confirmTexts.append(confirmButtonText);
    // A copy: GCC 12 moves from a member named in co_return, which would empty the answer.
    std::optional<QString> answer = m_answer;
    co_return answer;
}

} // namespace tarsin
