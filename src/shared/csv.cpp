/*
 * Turns rows of cells into CSV text in two passes per cell: first the formula guard, then quoting.
 * The guard looks at the first character and lets plain numbers through unchanged.
 */
#include "shared/csv.h"

namespace tarsin {

namespace {
bool needsQuotes(const QString &cell)
{
    for (const QChar c : cell) {
        if (c == u'"' || c == u',' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

bool isAsciiDigitCsv(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isFormulaStart(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// A signed decimal with optional digit grouping and percent sign: whatever a spreadsheet makes
// of it, it stays that number.
bool isPlainNumber(const QString &cell)
{
    qsizetype i = 0;
    const qsizetype n = cell.size();
    if (i < n && (cell[i] == u'-' || cell[i] == u'+'))
        ++i;
    bool hasDigit = false;
    // Commas count only after a digit, and group sizes are not checked, so "-1,23,456" passes.
    while (i < n && (isAsciiDigitCsv(cell[i]) || (hasDigit && cell[i] == u','))) {
        hasDigit = hasDigit || isAsciiDigitCsv(cell[i]);
        ++i;
    }
    // A digit was read, so i is at least 1 here. "-1," is refused.
    if (!hasDigit || cell[i - 1] == u',')
        return false;
    if (i < n && cell[i] == u'.') {
        ++i;
        const qsizetype fractionStart = i;
        while (i < n && isAsciiDigitCsv(cell[i]))
            ++i;
        if (i == fractionStart)
            return false;
    }
    if (i < n && cell[i] == u'%')
        ++i;
    // The whole cell must be used up: "-1+2" stops at the second sign and is not a number.
    return i == n;
}
} // namespace

QString csvSafeCell(const QString &cell)
{
    // "-5" is returned as it is, while "-A1" becomes "'-A1".
    if (cell.isEmpty() || !isFormulaStart(cell.front()) || isPlainNumber(cell))
        return cell;
    return QLatin1Char('\'') + cell;
}

QString toCsv(const QList<QStringList> &rows)
{
    QString text;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            text += QStringLiteral("\r\n");
        const QStringList &row = rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += QLatin1Char(',');
            // Guarding comes before quoting so the apostrophe lands inside the quotes: =SUM(1,2)
            // is written as "'=SUM(1,2)".
            const QString cell = csvSafeCell(row[c]);
            if (needsQuotes(cell)) {
                text += QLatin1Char('"');
                text += QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\""));
                text += QLatin1Char('"');
            } else {
                text += cell;
            }
        }
    }
    return text;
}

} // namespace tarsin
