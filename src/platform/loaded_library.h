#pragma once

#include <QLibrary>
#include <QString>

namespace tarsin {

// A C library loaded at its first use rather than linked, by the soname its package installs,
// so that a start that never calls it does not load and relocate it. It stays loaded for the
// run.
class LoadedLibrary final
{
public:
    // Throws std::runtime_error, for the user, naming the library as `what` ("The zip
    // library could not be loaded: …").
    LoadedLibrary(const QString &soname, const QString &what);

    // Sets `function` to the library's function named `symbol`; throws when it lacks one.
    template <typename Function> void resolve(Function &function, const char *symbol)
    {
        function = reinterpret_cast<Function>(address(symbol));
    }

private:
    QFunctionPointer address(const char *symbol);

    QLibrary m_library;
    QString m_what;
};

} // namespace tarsin
