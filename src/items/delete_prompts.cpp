#include "items/delete_prompts.h"

namespace tarsin {

namespace {

QString curlyQuoted(const QString &name)
{
    return QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
}

} // namespace

DeletePrompt categoryDeletePrompt(const QString &name, std::int64_t itemCount)
{
    DeletePrompt prompt;
    prompt.title = QStringLiteral("Delete ") + curlyQuoted(name) + QStringLiteral("?");
    if (itemCount > 0) {
        const bool one = itemCount == 1;
        prompt.text = curlyQuoted(name) + QStringLiteral(" is assigned to ") +
                      QString::number(itemCount) + QLatin1Char(' ') +
                      (one ? QStringLiteral("item") : QStringLiteral("items")) +
                      QStringLiteral(". Deleting it will unassign ") +
                      (one ? QStringLiteral("that item") : QStringLiteral("those items")) +
                      QStringLiteral(" (they stay in your catalogue, just without a category).");
        prompt.confirmLabel = QStringLiteral("Delete and unassign");
    } else {
        prompt.text =
            curlyQuoted(name) + QStringLiteral(" will be removed from your category list.");
        prompt.confirmLabel = QStringLiteral("Delete");
    }
    return prompt;
}

DeletePrompt locationDeletePrompt(const QString &name)
{
    return {QStringLiteral("Delete ") + curlyQuoted(name) + QStringLiteral("?"),
            curlyQuoted(name) +
                QStringLiteral(" will be removed from your location list. Any past stock "
                               "movements recorded against it are kept (shown as \"deleted "
                               "location\")."),
            QStringLiteral("Delete")};
}

DeletePrompt customFieldDeletePrompt(const QString &name)
{
    return {QStringLiteral("Delete \"") + name + QStringLiteral("\"?"),
            QStringLiteral("It will be removed from your custom fields. The values items hold for "
                           "it stay stored but are shown nowhere, and a new field of the same name "
                           "starts empty."),
            QStringLiteral("Delete")};
}

} // namespace tarsin
