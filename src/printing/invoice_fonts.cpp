/*
 * Registers the invoice fonts with Qt's font database and turns their family names into a PDF
 * theme. loadInvoiceFonts fills a process-wide cache through readFonts, which passes each asset to
 * registerFont. One asset that fails throws and leaves the cache empty.
 */
#include "printing/invoice_fonts.h"

#include "shared/user_facing_error.h"

#include <QFontDatabase>
#include <QResource>

#include <mutex>
#include <optional>

namespace tarsin {

namespace {

InvoiceFont registerFont(const QString &asset)
{
    // The resource's own bytes, not a copy.
    const QByteArray data = QResource(QStringLiteral(":/") + asset).uncompressedData();
    if (data.isEmpty())
        throw UserFacingError(QStringLiteral("Could not read the font ") + asset);
    // Qt returns -1 for data it cannot use as a font; that becomes an empty family list, so one
    // check below covers both failures.
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families =
        id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw UserFacingError(QStringLiteral("Could not load the font ") + asset);
    return {asset, families.constFirst()};
}

InvoiceFonts readFonts()
{
    const auto plex = [](const char *face) {
        return registerFont(QStringLiteral("assets/fonts/IBMPlexSans-") + QLatin1StringView(face) +
                            QStringLiteral(".ttf"));
    };
    InvoiceFonts fonts{
        plex("Regular"), plex("SemiBold"), plex("Italic"), plex("SemiBoldItalic"), {}};
    // The order of this list is the fallback order, and pdfThemeFromFonts keeps it.
    for (const char *script : {"Devanagari", "Tamil", "Telugu", "Kannada", "Malayalam", "Bengali",
                               "Gujarati", "Gurmukhi", "Oriya", "OlChiki", "MeeteiMayek", "Arabic"})
        fonts.fallbacks.push_back(registerFont(QStringLiteral("assets/fonts/NotoSans") +
                                               QLatin1StringView(script) +
                                               QStringLiteral("-Regular.ttf")));
    return fonts;
}

} // namespace

const InvoiceFonts &loadInvoiceFonts()
{
    static std::mutex mutex;
    static std::optional<InvoiceFonts> fonts;
    const std::lock_guard lock(mutex);
    // The cache is assigned only after readFonts returns, so an exception leaves it empty for the
    // next call. Once set it is not reassigned, which keeps the returned reference valid after the
    // lock is released.
    if (!fonts)
        fonts = readFonts();
    return *fonts;
}

PdfTheme pdfThemeFromFonts(const InvoiceFonts &fonts)
{
    PdfFontFaces faces{fonts.regular.family,
                       fonts.semiBold.family,
                       fonts.italic.family,
                       fonts.semiBoldItalic.family,
                       {}};
    for (const InvoiceFont &fallback : fonts.fallbacks)
        faces.fallbacks.append(fallback.family);
    return PdfTheme(std::move(faces));
}

} // namespace tarsin
