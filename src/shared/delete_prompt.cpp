/*
 * Builds the wording of the question asked before a list entry is deleted, choosing between a
 * plain removal and one that unassigns rows; nothing is deleted here.
 */
#include "shared/delete_prompt.h"

namespace tarsin {

QString curlyQuoted(const QString &name)
{
    return QStringLiteral("\u201c") + name + QStringLiteral("\u201d");
}

DeletePrompt unassigningDeletePrompt(const QString &name, std::int64_t users,
                                     const FiledUnderWords &words)
{
    const QString quoted = curlyQuoted(name);
    DeletePrompt prompt;
    prompt.title = QStringLiteral("Delete ") + quoted + QStringLiteral("?");
    // A count of zero or below takes the plain prompt, so the sentence about unassigning appears
    // only for a positive count.
    if (users <= 0) {
        prompt.text = quoted + QStringLiteral(" will be removed from your ") + words.listWord +
                      QStringLiteral(" list.");
        prompt.confirmLabel = QStringLiteral("Delete");
        return prompt;
    }
    // One row gives "1 item" and "that item", three give "3 items" and "those items".
    const bool one = users == 1;
    prompt.text =
        quoted + QStringLiteral(" is assigned to ") + QString::number(users) + QLatin1Char(' ') +
        (one ? words.one : words.many) + QStringLiteral(". Deleting it will unassign ") +
        (one ? QStringLiteral("that ") + words.one : QStringLiteral("those ") + words.many) +
        QStringLiteral(" (they stay in ") + words.keptIn + QStringLiteral(", just without a ") +
        words.listWord + QStringLiteral(").");
    prompt.confirmLabel = QStringLiteral("Delete and unassign");
    return prompt;
}

} // namespace tarsin
