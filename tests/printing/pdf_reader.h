#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace tarsin::test {

// Reads produced PDF bytes back with poppler-utils and zbar-tools, as a user's viewer would.

// The text of the pages (1-based, 0 = to the end), lines kept as laid out.
QString pdfText(const QByteArray &pdf, int firstPage = 1, int lastPage = 0);
// The size of every page in points, as pdfinfo reports it.
QList<QSizeF> pdfPageSizes(const QByteArray &pdf);
// The names of the fonts the file uses, each with whether it is embedded ("name yes").
QStringList pdfFonts(const QByteArray &pdf);
// The QR codes zbarimg reads off the page drawn at 300 dpi.
QStringList pdfQrCodes(const QByteArray &pdf, int page = 1);
// The EAN-13 and Code 128 symbols zbarimg reads off the page at 300 dpi, each as its type and
// data ("EAN-13:2000000000008", "CODE-128:AB-12").
QStringList pdfBarcodes(const QByteArray &pdf, int page = 1);

// A word as pdftotext -bbox places it: its page (from 1), text and box in points.
struct PdfWord
{
    int page = 0;
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};
// Every word of the file with its box, page by page, in reading order.
QList<PdfWord> pdfWords(const QByteArray &pdf);

// How many images the pages draw, as pdfimages lists them.
int pdfImageCount(const QByteArray &pdf);

// True when every needle occurs in the text, each after the one before.
bool containsInOrder(const QString &text, const QStringList &needles, QString *missing = nullptr);

} // namespace tarsin::test
