/*
 * Loads shared libraries at run time and checks both the error texts for a missing library or
 * function and that resolved functions can be called.
 */
#include "platform/loaded_library.h"
#include "platform/qr_library.h"
#include "platform/zint_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

using namespace tarsin;

namespace {

// Takes a plain function pointer, so the lambda passed in cannot capture. Only runtime_error is
// turned into text; another exception would leave this function and fail the test.
std::string failureOf(void (*attempt)())
{
    try {
        attempt();
    } catch (const std::runtime_error &error) {
        return error.what();
    }
    return "no failure";
}

TEST(LoadedLibraryTest, AMissingLibraryOrFunctionIsNamedForTheUser)
{
    const std::string missing = failureOf(
        [] { LoadedLibrary(QStringLiteral("libtarsin-absent.so.1"), QStringLiteral("barcode")); });
    // Searching backwards from position 0 makes this a starts-with check, as the rest of the
    // message varies.
    EXPECT_EQ(missing.rfind("The barcode library could not be loaded: ", 0), 0u) << missing;
    EXPECT_NE(missing.find("libtarsin-absent"), std::string::npos) << missing;

    const std::string lacking = failureOf([] {
        LoadedLibrary c(QStringLiteral("libc.so.6"), QStringLiteral("C"));
        void (*absent)() = nullptr;
        c.resolve(absent, "tarsin_absent_function");
    });
    EXPECT_EQ(lacking, "The C library lacks tarsin_absent_function");

    LoadedLibrary c(QStringLiteral("libc.so.6"), QStringLiteral("C"));
    decltype(&std::strlen) length = nullptr;
    c.resolve(length, "strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("rupee"), 5u);
}

TEST(LoadedLibraryTest, TheBarcodeAndQrLibrariesLoadByTheirNames)
{
    const ZintLibrary &zint = zintLibrary();
    zint_symbol *symbol = zint.Create();
    ASSERT_NE(symbol, nullptr);
    zint.Delete(symbol);
    // Version 0 lets the library choose the smallest symbol that holds the 3 bytes.
    QRcode *code =
        qrLibrary().encodeData(3, reinterpret_cast<const unsigned char *>("UPI"), 0, QR_ECLEVEL_L);
    ASSERT_NE(code, nullptr);
    EXPECT_GT(code->width, 0);
    qrLibrary().free(code);
}

} // namespace
