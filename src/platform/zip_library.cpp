#include "platform/zip_library.h"

#include <QLibrary>

#include <stdexcept>

namespace tarsin {

namespace {

ZipLibrary load()
{
    // The library the build was made against, by the name its package installs.
    QLibrary library(QStringLiteral(TARSIN_LIBZIP_SONAME));
    if (!library.load())
        throw std::runtime_error(QStringLiteral("The zip library could not be loaded: %1")
                                     .arg(library.errorString())
                                     .toStdString());
    ZipLibrary api;
#define TARSIN_ZIP_RESOLVE(name)                                                                   \
    api.name = reinterpret_cast<decltype(api.name)>(library.resolve("zip_" #name));                \
    if (!api.name)                                                                                 \
        throw std::runtime_error("The zip library lacks zip_" #name);
    TARSIN_ZIP_FUNCTIONS(TARSIN_ZIP_RESOLVE)
#undef TARSIN_ZIP_RESOLVE
    return api; // the library stays loaded: QLibrary unloads only when asked
}

} // namespace

const ZipLibrary &zipLibrary()
{
    // A failed load throws out of the initialisation, so the next use tries again.
    static const ZipLibrary api = load();
    return api;
}

} // namespace tarsin
