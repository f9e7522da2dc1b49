/*
 * Escapes UTF-16 text and encodes it as UTF-8 in a single pass, straight into the output buffer.
 * appendXmlText() grows the buffer to the worst case, lets writeXmlText() fill it without bounds
 * checks, then cuts off the unused tail. escapeXmlText() does the same on an empty buffer and
 * decodes the result.
 */
#include "shared/xml_text.h"

#include <algorithm>

namespace tarsin {

namespace {

// Writes the escaped UTF-8 of `text` from `p`, which has room for six bytes a UTF-16 unit
// (the longest entity); returns where it stopped.
char *writeXmlText(char *p, QStringView text)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    const auto put = [&p](const char *entity, int length) {
        for (int i = 0; i < length; ++i)
            *p++ = entity[i];
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = data[i];
        if (u < 0x80) {
            switch (u) {
            case u'&':
                put("&amp;", 5);
                break;
            case u'<':
                put("&lt;", 4);
                break;
            case u'>':
                put("&gt;", 4);
                break;
            case u'"':
                put("&quot;", 6);
                break;
            case u'\'':
                put("&apos;", 6);
                break;
            default:
                // Other control characters write nothing, which is how they are dropped.
                if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r')
                    *p++ = char(u);
            }
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < size &&
                   QChar::isLowSurrogate(data[i + 1])) {
            // The increment consumes the low half too. D83D DE00 becomes U+1F600, written as F0 9F
            // 98 80: four bytes for two units, well within the reserved room.
            const char32_t code = QChar::surrogateToUcs4(u, data[++i]);
            *p++ = char(0xF0 | (code >> 18));
            *p++ = char(0x80 | ((code >> 12) & 0x3F));
            *p++ = char(0x80 | ((code >> 6) & 0x3F));
            *p++ = char(0x80 | (code & 0x3F));
        } else if (!QChar::isSurrogate(u) && u != 0xFFFE && u != 0xFFFF) {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    return p;
}

} // namespace

void appendXmlText(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    const qsizetype most = at + 6 * text.size();
    // At least doubling the capacity keeps many short appends from reallocating each time.
    if (out.capacity() < most)
        out.reserve(std::max(most, 2 * out.capacity()));
    out.resize(most);
    // Taken after the resize, which may move the buffer.
    char *const start = out.data() + at;
    // For "a&b" 18 bytes were added and 7 written, so the other 11 go. Earlier content of `out`
    // stays untouched.
    out.truncate(at + (writeXmlText(start, text) - start));
}

QString escapeXmlText(const QString &text)
{
    QByteArray bytes;
    appendXmlText(bytes, text);
    return QString::fromUtf8(bytes);
}

} // namespace tarsin
