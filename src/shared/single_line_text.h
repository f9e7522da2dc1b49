#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace tarsin {

// The longest texts that single-line fields take and that stores keep, in one place so that
// the forms and the stores agree.
namespace textLimits {
inline constexpr int name = 120;          // business, party and item names, payee names
inline constexpr int documentPrefix = 10; // invoice number prefixes
inline constexpr int email = 254;         // the longest address mail systems deliver
inline constexpr int oneLineNote = 200;   // one-line notes printed on documents
inline constexpr int note = 2000;         // notes, addresses, terms and descriptions
inline constexpr int path = 4096;         // file paths the program writes
inline constexpr int code = 100;          // units, codes, numbers and every other short text
} // namespace textLimits

// The longest text a stored column keeps, by its SQL name; 0 for the program's own generated
// texts, which have none. Every text the shop types has one, so a pasted cell cannot grow the
// book (and every bill line that copies it) by megabytes.
int storedTextLimit(QLatin1StringView column);

// The column as the user knows the field: "hsn_code" is "HSN code".
QString storedColumnLabel(QLatin1StringView column);

// "<label> must be at most <limit> characters.", the message of every text over its limit.
QString tooLongMessage(const QString &label, int limit);

// The one rule for names and printed one-line texts, on every way in (editors, the CSV
// import, rows arriving by sync): each run of line breaks (CR LF, CR, LF, vertical tab, form
// feed, next line, line and paragraph separators) and tabs, with the spaces beside it, becomes
// one space; other control characters are dropped, and so are the characters that print
// nothing or steer the text's direction (byte-order marks, zero-width spaces, soft hyphens,
// bidi marks, overrides and isolates, and zero-width joiners except between two letters of an
// Indian script, where they shape a conjunct). Pasted text keeps its words apart, and
// "Dal\nSpecial" and "\uFEFFDal Special" are the same name as "Dal Special".
QString toSingleLine(const QString &text);

// A name as the stores keep it: on one line and trimmed. Throws InvalidDataException with
// "<what> must be at most 120 characters." when it is longer.
QString storedName(const QString &name, const QString &what);

// The same without the limit, for stores that keep no limit.
QString cleanedName(const QString &name);

// A printed one-line text as the stores keep it (references, bill, cheque and vehicle numbers,
// transport notes): under the name rule and trimmed; nothing when blank.
std::optional<QString> storedLine(const std::optional<QString> &text);

// A printed note of several lines as the stores keep it: each line break (CR LF, CR and the
// other breaks) becomes LF, tabs become spaces, other control characters are dropped; trimmed;
// nothing when blank. The lines are the user's, so they stay.
std::optional<QString> storedNote(const std::optional<QString> &text);

// Whether a stored column keeps a name: "name" in every table, "display_name" of accounts.
bool isNameColumn(QStringView column);

// Column-value pairs with each name column's text under the name rule, for rows that arrive
// written elsewhere (sync). No limit is applied: a peer's row is cleaned, never refused.
template <class Values> Values withCleanedNames(Values values)
{
    for (auto &[column, value] : values) {
        if (!isNameColumn(column))
            continue;
        if (auto *text = std::get_if<QString>(&value))
            *text = cleanedName(*text);
    }
    return values;
}

} // namespace tarsin
