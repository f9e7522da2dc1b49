#pragma once

#include <QString>

namespace tarsin {

// The longest texts that single-line fields take and that stores keep, in one place so that
// the forms and the stores agree.
namespace textLimits {
inline constexpr int name = 120;          // business, party and item names, payee names
inline constexpr int documentPrefix = 10; // invoice number prefixes
inline constexpr int email = 254;         // the longest address mail systems deliver
inline constexpr int oneLineNote = 200;   // one-line notes printed on documents
} // namespace textLimits

// The text on one line: each line break (CR LF, CR, LF, vertical tab, form feed, next line,
// line and paragraph separators) becomes one space. Pasted text keeps its words apart.
QString toSingleLine(const QString &text);

// A name as the stores keep it: on one line and trimmed. Throws InvalidDataException with
// "<what> must be at most 120 characters." when it is longer.
QString storedName(const QString &name, const QString &what);

} // namespace tarsin
