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
    co_return m_answer;
}

} // namespace tarsin
