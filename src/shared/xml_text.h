#pragma once

#include <QString>

namespace tarsin {

// Text made safe for an XML element or attribute: & < > " ' as entities, and every character
// XML 1.0 cannot hold (C0 controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, unpaired surrogates) dropped. One such character makes a whole workbook unreadable.
QString escapeXmlText(const QString &text);

} // namespace tarsin
