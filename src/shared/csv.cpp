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
} // namespace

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
            const QString &cell = row[c];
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
