#include "platform/qr_library.h"

#include "platform/loaded_library.h"

namespace tarsin {

namespace {

QrLibrary loadQrencode()
{
    LoadedLibrary library(QStringLiteral(TARSIN_QRENCODE_SONAME), QStringLiteral("QR code"));
    QrLibrary api;
#define TARSIN_QR_RESOLVE(name) library.resolve(api.name, "QRcode_" #name);
    TARSIN_QR_FUNCTIONS(TARSIN_QR_RESOLVE)
#undef TARSIN_QR_RESOLVE
    return api;
}

} // namespace

const QrLibrary &qrLibrary()
{
    // A failed load throws out of the initialisation, so the next use tries again.
    static const QrLibrary api = loadQrencode();
    return api;
}

} // namespace tarsin
