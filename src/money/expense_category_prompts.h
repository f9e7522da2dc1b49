#pragma once

#include <QString>

#include <cstdint>

namespace tarsin {

// The texts of the category manager that depend on the kind ("expense" or "income").
namespace expenseCategoryPrompts {

QString kindWord(const QString &kind);
// Refusing to delete a category that entries of the kind are filed under.
QString inUseText(const QString &name, std::int64_t count, const QString &kind);
// The delete found an entry filed under it after the confirmation.
QString stillInUseText(const QString &name, const QString &kind);

} // namespace expenseCategoryPrompts
} // namespace tarsin
