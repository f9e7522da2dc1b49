/*
 * Decides whether two list names count as the same by comparing their folded forms, so " Rice "
 * matches "RICE".
 */
#include "items/user_list_name.h"

namespace tarsin {

QString foldUserListName(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

bool sameUserListName(const QString &a, const QString &b)
{
    return foldUserListName(a) == foldUserListName(b);
}

} // namespace tarsin
