#pragma once

#include <zint.h>

namespace tarsin {

// The zint functions the program calls, each as the library declares it.
#define TARSIN_ZINT_FUNCTIONS(X)                                                                   \
    X(Create)                                                                                      \
    X(Delete)                                                                                      \
    X(Encode_and_Buffer_Vector)

// zint, loaded at the first barcode rather than linked (with the libpng it brings): no start
// draws one.
struct ZintLibrary
{
#define TARSIN_ZINT_MEMBER(name) decltype(&::ZBarcode_##name) name = nullptr;
    TARSIN_ZINT_FUNCTIONS(TARSIN_ZINT_MEMBER)
#undef TARSIN_ZINT_MEMBER
};

// Loads the library once; throws std::runtime_error, for the user, when it cannot.
const ZintLibrary &zintLibrary();

} // namespace tarsin
