/*
 * Words the confirmation shown before something is deleted, from the name and, for categories, the
 * number of items affected. These functions just build text and touch no data, so their promises
 * must be kept in step with what the deletions really do.
 */
#include "items/delete_prompts.h"

namespace tarsin {

DeletePrompt categoryDeletePrompt(const QString &name, std::int64_t itemCount)
{
    // The shared helper takes the singular and the plural, so that it can word the sentence to fit
    // the count.
    return unassigningDeletePrompt(name, itemCount,
                                   {QStringLiteral("item"), QStringLiteral("items"),
                                    QStringLiteral("your catalogue"), QStringLiteral("category")});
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
    // Puts straight quotes round the name, where the location prompt uses curlyQuoted.
    return {QStringLiteral("Delete \"") + name + QStringLiteral("\"?"),
            QStringLiteral("It will be removed from your custom fields. The values items hold for "
                           "it stay stored but are shown nowhere, and a new field of the same name "
                           "starts empty."),
            QStringLiteral("Delete")};
}

} // namespace tarsin
