#pragma once

#include <qrencode.h>

namespace tarsin {

// The qrencode functions the program calls, each as the library declares it.
#define TARSIN_QR_FUNCTIONS(X)                                                                     \
    X(encodeData)                                                                                  \
    X(free)

// qrencode, loaded at the first QR code rather than linked: no start draws one.
struct QrLibrary
{
#define TARSIN_QR_MEMBER(name) decltype(&::QRcode_##name) name = nullptr;
    TARSIN_QR_FUNCTIONS(TARSIN_QR_MEMBER)
#undef TARSIN_QR_MEMBER
};

// Loads the library once; throws std::runtime_error, for the user, when it cannot.
const QrLibrary &qrLibrary();

} // namespace tarsin
