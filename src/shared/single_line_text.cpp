#include "shared/single_line_text.h"

#include "shared/user_facing_error.h"

namespace tarsin {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// Characters that print nothing or only steer the direction of the text around them: kept,
// they make "\uFEFFRice" a second "Rice" and let a name read differently from what it holds.
bool isInvisible(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x00AD                      // soft hyphen
           || u == 0x061C                   // Arabic letter mark
           || u == 0x180E                   // Mongolian vowel separator
           || u == 0x200B                   // zero-width space
           || u == 0x200E || u == 0x200F    // left-to-right and right-to-left marks
           || (u >= 0x202A && u <= 0x202E)  // embeddings and overrides
           || (u >= 0x2060 && u <= 0x2064)  // word joiner, invisible operators
           || (u >= 0x2066 && u <= 0x2069)  // isolates
           || (u >= 0x206A && u <= 0x206F)  // deprecated format characters
           || u == 0xFEFF                   // byte-order mark, zero-width no-break space
           || (u >= 0xFFF9 && u <= 0xFFFB); // interlinear annotation
}

// Devanagari to Sinhala: the scripts whose conjuncts the zero-width joiners shape.
bool isIndicLetter(QChar c)
{
    return c.unicode() >= 0x0900 && c.unicode() <= 0x0DFF;
}

bool isJoiner(QChar c)
{
    return c.unicode() == 0x200C || c.unicode() == 0x200D;
}

// A zero-width joiner or non-joiner changes how Indian-script letters join (the half forms
// of a conjunct), so it stays between two of them; anywhere else it only hides a difference
// between names.
bool dropsAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (isInvisible(c))
        return true;
    if (!isJoiner(c))
        return false;
    qsizetype before = i - 1;
    while (before >= 0 && (isJoiner(text.at(before)) || isInvisible(text.at(before))))
        --before;
    qsizetype after = i + 1;
    while (after < text.size() && (isJoiner(text.at(after)) || isInvisible(text.at(after))))
        ++after;
    return before < 0 || after >= text.size() || !isIndicLetter(text.at(before)) ||
           !isIndicLetter(text.at(after));
}

} // namespace

QString toSingleLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (dropsAt(text, i))
            continue;
        if (isLineBreak(c) || c == QLatin1Char('\t')) {
            // A run of breaks and tabs is one gap between words, whatever spaces sit beside it.
            if (!inBreak) {
                while (result.endsWith(QLatin1Char(' ')))
                    result.chop(1);
                result.append(QLatin1Char(' '));
            }
            inBreak = true;
            continue;
        }
        if (c.category() == QChar::Other_Control)
            continue;
        if (inBreak && c == QLatin1Char(' '))
            continue;
        inBreak = false;
        result.append(c);
    }
    return result;
}

QString cleanedName(const QString &name)
{
    return toSingleLine(name).trimmed();
}

std::optional<QString> storedLine(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString line = cleanedName(*text);
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

std::optional<QString> storedNote(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString note;
    note.reserve(text->size());
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (dropsAt(*text, i))
            continue;
        if (c == QLatin1Char('\r') && i + 1 < text->size() && text->at(i + 1) == QLatin1Char('\n'))
            continue; // the LF that follows is the break
        if (isLineBreak(c))
            note.append(QLatin1Char('\n'));
        else if (c == QLatin1Char('\t'))
            note.append(QLatin1Char(' '));
        else if (c.category() != QChar::Other_Control)
            note.append(c);
    }
    note = note.trimmed();
    if (note.isEmpty())
        return std::nullopt;
    return note;
}

bool isNameColumn(QStringView column)
{
    return column == u"name" || column == u"display_name";
}

QString storedName(const QString &name, const QString &what)
{
    QString line = cleanedName(name);
    if (line.size() > textLimits::name)
        throw InvalidDataException(tooLongMessage(what, textLimits::name));
    return line;
}

QString tooLongMessage(const QString &label, int limit)
{
    return label + QStringLiteral(" must be at most ") + QString::number(limit) +
           QStringLiteral(" characters.");
}

int storedTextLimit(QLatin1StringView column)
{
    static constexpr struct
    {
        const char *column;
        int limit;
    } limits[] = {
        {"name", textLimits::name},
        {"display_name", textLimits::name},
        {"upi_payee_name", textLimits::name},
        {"bank_name", textLimits::name},
        {"label", textLimits::name},
        {"email", textLimits::email},
        {"reference", textLimits::oneLineNote},
        {"transport_note", textLimits::oneLineNote},
        {"value", 500}, // custom field values
        {"notes", textLimits::note},
        {"description", textLimits::note},
        {"reason", textLimits::note},
        {"address", textLimits::note},
        {"billing_address", textLimits::note},
        {"shipping_address", textLimits::note},
        // Printed under every bill: a shop's terms can fill a page.
        {"print_terms_and_conditions", 10'000},
        {"print_footer_note", 10'000},
        {"logo_path", textLimits::path},
        {"image_path", textLimits::path},
        {"snapshot_json", 0},
    };
    for (const auto &entry : limits) {
        if (column == QLatin1StringView(entry.column))
            return entry.limit;
    }
    return textLimits::code;
}

QString storedColumnLabel(QLatin1StringView column)
{
    static constexpr struct
    {
        const char *column;
        const char *label;
    } labels[] = {
        {"hsn_code", "HSN code"},
        {"sac_code", "SAC code"},
        {"gstin", "GSTIN"},
        {"vendor_gstin", "Vendor GSTIN"},
        {"upi_vpa", "UPI ID"},
        {"upi_id", "UPI ID"},
        {"upi_payee_name", "UPI payee name"},
        {"ifsc", "IFSC"},
        {"serial_no", "Serial number"},
        {"batch_no", "Batch number"},
    };
    for (const auto &entry : labels) {
        if (column == QLatin1StringView(entry.column))
            return QString::fromLatin1(entry.label);
    }
    QString label = column.toString();
    label.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

} // namespace tarsin
