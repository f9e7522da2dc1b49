#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tarsin {

// Text made safe for an XML element or attribute: & < > " ' as entities, and every character
// XML 1.0 cannot hold (C0 controls other than tab, line feed and carriage return, U+FFFE,
// U+FFFF, unpaired surrogates) dropped. One such character makes a whole workbook unreadable.
QString escapeXmlText(const QString &text);
// The same text appended to `out` as UTF-8, for writers that build their XML as bytes.
void appendXmlText(QByteArray &out, QStringView text);

} // namespace tarsin
