#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// A yes/no question before a delete: its title, text and the confirming button ("Keep" is
// always the other one).
struct DeletePrompt
{
    QString title;
    QString text;
    QString confirmLabel;
};

DeletePrompt categoryDeletePrompt(const QString &name, std::int64_t itemCount);
DeletePrompt locationDeletePrompt(const QString &name);
DeletePrompt customFieldDeletePrompt(const QString &name);

} // namespace tarsin
