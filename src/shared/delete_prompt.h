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

// The words of a list whose entries other rows are filed under ("item" / "items", kept in
// "your catalogue", the "category" list).
struct FiledUnderWords
{
    QString one;
    QString many;
    QString keptIn;
    QString listWord;
};

QString curlyQuoted(const QString &name);

// Deleting an entry that `users` rows are filed under unassigns them, and the prompt says so.
DeletePrompt unassigningDeletePrompt(const QString &name, std::int64_t users,
                                     const FiledUnderWords &words);

} // namespace tarsin
