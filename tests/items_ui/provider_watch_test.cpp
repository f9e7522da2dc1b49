#include "shared/providers/provider_container.h"
#include "shared/ui/provider_watch.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tarsin;
using namespace tarsin::test;

namespace {

// A value the test sets by hand; every read after an invalidation starts loading again.
const Provider<LiveValue<int>> handSetValue(QStringLiteral("handSetValue"),
                                            [](ProviderContainer &) {
                                                return std::make_unique<LiveValue<int>>();
                                            });

} // namespace

// A screen invalidates its list after each change; the watch keeps the last value meanwhile so
// the screen does not swap in a loading view, and follows the new read once it has a value.
TEST(ProviderWatchTest, KeepsTheLastValueWhileTheProviderReadsAgain)
{
    ProviderContainer container;
    ProviderWatch<int> watch(container, handSetValue, nullptr);
    int changes = 0;
    QObject::connect(&watch, &ProviderWatchBase::changed, [&] { ++changes; });
    EXPECT_TRUE(watch.isLoading());
    EXPECT_EQ(watch.value(), nullptr);

    container.read(handSetValue).setValue(5);
    ASSERT_NE(watch.value(), nullptr);
    EXPECT_EQ(*watch.value(), 5);

    container.invalidate(handSetValue);
    ASSERT_TRUE(spinUntil([&] { return changes >= 2; })); // attached to the new read
    EXPECT_FALSE(watch.isLoading());
    EXPECT_EQ(*watch.value(), 5);

    container.read(handSetValue).setValue(7);
    EXPECT_EQ(*watch.value(), 7);

    container.read(handSetValue).setError(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_TRUE(watch.hasError());
    EXPECT_FALSE(watch.isLoading());
    EXPECT_EQ(watch.value(), nullptr);
}
