#include "platform/zip_library.h"

#include "platform/loaded_library.h"

namespace tarsin {

namespace {

ZipLibrary load()
{
    LoadedLibrary library(QStringLiteral(TARSIN_LIBZIP_SONAME), QStringLiteral("zip"));
    ZipLibrary api;
#define TARSIN_ZIP_RESOLVE(name) library.resolve(api.name, "zip_" #name);
    TARSIN_ZIP_FUNCTIONS(TARSIN_ZIP_RESOLVE)
#undef TARSIN_ZIP_RESOLVE
    return api;
}

} // namespace

const ZipLibrary &zipLibrary()
{
    // A failed load throws out of the initialisation, so the next use tries again.
    static const ZipLibrary api = load();
    return api;
}

} // namespace tarsin
