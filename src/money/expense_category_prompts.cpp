/*
 * Builds the sentences that refuse to delete a category, one with a usage count and one without;
 * both take their noun from kindWord, so the wording follows the stored kind.
 */
#include "money/expense_category_prompts.h"

namespace tarsin::expenseCategoryPrompts {

QString kindWord(const QString &kind)
{
    return kind == QLatin1StringView("other_income") ? QStringLiteral("income")
                                                     : QStringLiteral("expense");
}

QString inUseText(const QString &name, std::int64_t count, const QString &kind)
{
    // The plural depends on the count alone: 1 gives "1 expense", 3 gives "3 expenses".
    return QStringLiteral("\u201c") + name + QStringLiteral("\u201d is used on ") +
           QString::number(count) + QLatin1Char(' ') + kindWord(kind) +
           (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" \u2014 can\u2019t delete it.");
}

QString stillInUseText(const QString &name, const QString &kind)
{
    return QStringLiteral("\u201c") + name +
           QStringLiteral("\u201d couldn\u2019t be deleted \u2014 it\u2019s in use by a ") +
           kindWord(kind) + QStringLiteral(".");
}

} // namespace tarsin::expenseCategoryPrompts
