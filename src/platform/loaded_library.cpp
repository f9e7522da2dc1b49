/*
 * Loads a shared library in the constructor and looks up its functions by name; either failure
 * becomes a std::runtime_error, so a constructed object has its library loaded.
 */
#include "platform/loaded_library.h"

#include <stdexcept>

namespace tarsin {

LoadedLibrary::LoadedLibrary(const QString &soname, const QString &what)
    : m_library(soname)
    , m_what(what)
{
    if (!m_library.load())
        throw std::runtime_error(QStringLiteral("The %1 library could not be loaded: %2")
                                     .arg(m_what, m_library.errorString())
                                     .toStdString());
}

QFunctionPointer LoadedLibrary::address(const char *symbol)
{
    const QFunctionPointer found = m_library.resolve(symbol);
    // A null pointer never reaches the caller, so a resolved function can be called without a
    // check.
    if (!found)
        throw std::runtime_error(QStringLiteral("The %1 library lacks %2")
                                     .arg(m_what, QString::fromLatin1(symbol))
                                     .toStdString());
    return found; // the library stays loaded: QLibrary unloads only when asked
}

} // namespace tarsin
