#include "platform/zint_library.h"

#include "platform/loaded_library.h"

namespace tarsin {

namespace {

ZintLibrary loadZint()
{
    LoadedLibrary library(QStringLiteral(TARSIN_ZINT_SONAME), QStringLiteral("barcode"));
    ZintLibrary api;
#define TARSIN_ZINT_RESOLVE(name) library.resolve(api.name, "ZBarcode_" #name);
    TARSIN_ZINT_FUNCTIONS(TARSIN_ZINT_RESOLVE)
#undef TARSIN_ZINT_RESOLVE
    return api;
}

} // namespace

const ZintLibrary &zintLibrary()
{
    // A failed load throws out of the initialisation, so the next use tries again.
    static const ZintLibrary api = loadZint();
    return api;
}

} // namespace tarsin
