/*
 * Tests the container that makes shared objects on first read, remembers which recipe read which,
 * and disposes dependents before what they depend on. Small Service objects write their making and
 * disposal into one global journal, so the tests can compare the exact order of lifetimes. The
 * last two tests use real consumers: a live database query that follows table changes, and
 * providers fed by a future. Both deliver their results later, so those tests wait until loading
 * has ended.
 */
#include "database/app_database_provider.h"
#include "database/live_provider.h"
#include "shared/providers/provider_container.h"
#include "shared/user_facing_error.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QFile>
#include <QPointer>
#include <QPromise>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarsin;
using tarsin::test::spinUntil;

namespace {

// Records what was made and disposed, in order.
struct Journal
{
    QStringList events;
};
// Global because services are also destroyed by the container, after the test's last statement has
// run. SetUp must empty it, or one test's disposals would show up in the next.
Journal journal;

struct Service
{
    Service(QString n, int v)
        : name(std::move(n))
        , value(v)
    {
        // Uses the member, since the parameter n has already been moved from.
        journal.events << QStringLiteral("make ") + name;
    }
    ~Service() { journal.events << QStringLiteral("dispose ") + name; }
    QString name;
    int value;
};

// The recipe does not run here but on the first read in a container. Each container therefore gets
// its own object from this one shared definition.
const Provider<Service> baseProvider(QStringLiteral("baseProvider"), [](ProviderContainer &) {
    return std::make_unique<Service>(QStringLiteral("base"), 1);
});

const Provider<Service>
    derivedProvider(QStringLiteral("derivedProvider"), [](ProviderContainer &c) {
        // Reading through the container that was passed in is what ties the two together: it
        // records the dependency and picks up that container's overrides. With the plain base the
        // value is 1 + 10 = 11.
        const int base = c.read(baseProvider).value;
        return std::make_unique<Service>(QStringLiteral("derived"), base + 10);
    });

// Reads nothing, so it must survive when the base is invalidated.
const Provider<Service>
    unrelatedProvider(QStringLiteral("unrelatedProvider"), [](ProviderContainer &) {
        return std::make_unique<Service>(QStringLiteral("unrelated"), 0);
    });

const FamilyProvider<Service, qint64>
    itemProvider(QStringLiteral("itemProvider"), [](ProviderContainer &c, const qint64 &id) {
        // The argument shows in both name and value: id 7 gives "item7" and 1 + 7 = 8.
        return std::make_unique<Service>(QStringLiteral("item") + QString::number(id),
                                         c.read(baseProvider).value + int(id));
    });

// Declared ahead because the recipe of loopAProvider names it before its definition. A const
// object needs extern here, or this line would itself be a definition.
extern const Provider<Service> loopBProvider;
const Provider<Service> loopAProvider(QStringLiteral("loopAProvider"), [](ProviderContainer &c) {
    c.read(loopBProvider);
    return std::make_unique<Service>(QStringLiteral("a"), 0);
});
const Provider<Service> loopBProvider(QStringLiteral("loopBProvider"), [](ProviderContainer &c) {
    c.read(loopAProvider);
    return std::make_unique<Service>(QStringLiteral("b"), 0);
});

class ProviderContainerTest : public ::testing::Test
{
protected:
    void SetUp() override { journal.events.clear(); }
};

} // namespace

TEST_F(ProviderContainerTest, MakesEachObjectOnceOnFirstRead)
{
    ProviderContainer container;
    // exists must only look. If it ran the recipe, the journal would no longer be empty on the
    // next line.
    EXPECT_FALSE(container.exists(baseProvider));
    EXPECT_TRUE(journal.events.isEmpty());
    Service &first = container.read(derivedProvider);
    Service &again = container.read(derivedProvider);
    // Compares addresses, as a second object of equal value would be a failure too.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.value, 11);
    // The derived recipe reads the base before it builds its own service, so the base is finished
    // first.
    EXPECT_EQ(journal.events, QStringList({"make base", "make derived"}));
}

TEST_F(ProviderContainerTest, DisposesNewestFirstWithTheContainer)
{
    {
        ProviderContainer container;
        container.read(unrelatedProvider);
        container.read(derivedProvider);
    }
    // Disposal is the exact reverse of making. An object may thus still use what it read while it
    // is being destroyed.
    EXPECT_EQ(journal.events,
              QStringList({"make unrelated", "make base", "make derived", "dispose derived",
                           "dispose base", "dispose unrelated"}));
}

TEST_F(ProviderContainerTest, InvalidatingDisposesDependentsAndRemakesOnNextRead)
{
    ProviderContainer container;
    container.read(derivedProvider);
    container.read(unrelatedProvider);
    QStringList notified;
    QObject::connect(&container, &ProviderContainer::invalidated,
                     [&](const ProviderBase *p) { notified << p->name(); });
    // Drops the three "make" entries so that what follows is the work of invalidate alone.
    journal.events.clear();

    container.invalidate(baseProvider);

    EXPECT_EQ(journal.events, QStringList({"dispose derived", "dispose base"}));
    // The signal comes once for each dropped provider, dependents first, not just for the one that
    // was named.
    EXPECT_EQ(notified, QStringList({"derivedProvider", "baseProvider"}));
    EXPECT_TRUE(container.exists(unrelatedProvider));
    EXPECT_FALSE(container.exists(derivedProvider));
    // Nothing was remade by the invalidation itself; this read runs both recipes again and gets 1
    // + 10.
    EXPECT_EQ(container.read(derivedProvider).value, 11);
}

TEST_F(ProviderContainerTest, OverridesReplaceTheRecipeForThatContainerOnly)
{
    ProviderContainer overridden({baseProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<Service>(QStringLiteral("fake"), 100);
    })});
    ProviderContainer plain;
    // Only the base was replaced. The untouched derived recipe reads it through its own container,
    // so it gets 100 + 10 here and 1 + 10 in the plain one.
    EXPECT_EQ(overridden.read(derivedProvider).value, 110);
    EXPECT_EQ(plain.read(derivedProvider).value, 11);

    // A later override drops what was made from the old recipe.
    overridden.addOverride(baseProvider.overrideWith([](ProviderContainer &) {
        return std::make_unique<Service>(QStringLiteral("fake2"), 200);
    }));
    // Had the old object stayed, it would still hold 110, built from a base that is no longer in
    // use.
    EXPECT_FALSE(overridden.exists(derivedProvider));
    EXPECT_EQ(overridden.read(derivedProvider).value, 210);
}

TEST_F(ProviderContainerTest, FamilyMakesOneObjectPerArgument)
{
    ProviderContainer container;
    Service &seven = container.read(itemProvider(7));
    // Each call of itemProvider(7) builds a new handle, yet both must lead to one object, so
    // members are told apart by family and argument and not by the handle's address.
    EXPECT_EQ(&seven, &container.read(itemProvider(7)));
    EXPECT_EQ(seven.value, 8);
    EXPECT_EQ(container.read(itemProvider(9)).value, 10);
    EXPECT_EQ(itemProvider(7).name(), QStringLiteral("itemProvider(7)"));

    container.invalidate(itemProvider(7));
    // Invalidating one member leaves its siblings alone, even though both have read the base.
    EXPECT_FALSE(container.exists(itemProvider(7)));
    EXPECT_TRUE(container.exists(itemProvider(9)));

    // Members depend on what they read.
    container.invalidate(baseProvider);
    EXPECT_FALSE(container.exists(itemProvider(9)));
}

TEST_F(ProviderContainerTest, FamilyOverrideServesEveryMember)
{
    ProviderContainer container({itemProvider.overrideWith([](ProviderContainer &, qint64 id) {
        return std::make_unique<Service>(QStringLiteral("fake item"), int(id) * 2);
    })});
    EXPECT_EQ(container.read(itemProvider(4)).value, 8);
    EXPECT_EQ(container.read(itemProvider(5)).value, 10);
    // The real item recipe reads the base, so a missing base proves that the override ran in its
    // place.
    EXPECT_FALSE(container.exists(baseProvider));
}

TEST_F(ProviderContainerTest, CycleIsAnErrorNotARecursion)
{
    ProviderContainer container;
    // The first loop recipe is still running when the second asks for it again. The container
    // notices this and throws, where plain recursion would overflow the stack.
    EXPECT_THROW(container.read(loopAProvider), InvalidStateError);
    // Nothing half-made stays behind.
    EXPECT_FALSE(container.exists(loopAProvider));
    // Neither recipe got past its read, so no service was ever built.
    EXPECT_FALSE(container.exists(loopBProvider));
}

TEST_F(ProviderContainerTest, FailingRecipeLeavesNothingAndCanBeRetried)
{
    // Declared before the container because the recipe holds a reference to it.
    int attempts = 0;
    ProviderContainer container({baseProvider.overrideWith([&](ProviderContainer &) {
        if (++attempts == 1)
            throw std::runtime_error("not yet");
        return std::make_unique<Service>(QStringLiteral("late"), 5);
    })});
    // The exception passes through the derived recipe and keeps its type; the container does not
    // wrap it.
    EXPECT_THROW(container.read(derivedProvider), std::runtime_error);
    EXPECT_FALSE(container.exists(baseProvider));
    // The failure was not remembered. The second attempt returns 5, and the derived recipe adds
    // 10.
    EXPECT_EQ(container.read(derivedProvider).value, 15);
}

TEST(AppDatabaseProviderTest, OpensInTheAppFolderAndClosesWhenDisposed)
{
    // Must come before the container: locals are destroyed in reverse, so the database is closed
    // before its folder is removed.
    test::TempAppFolder folder;
    const auto countProfiles =
        liveProvider<qint64>(QStringLiteral("profileCountProvider"), [](Connection &c) {
            // std::get throws if the column comes back as another type, so the query has to yield
            // an integer.
            return std::get<std::int64_t>(
                c.queryValue(QStringLiteral("SELECT COUNT(*) FROM company_profile")));
        });
    ProviderContainer container;
    LiveValue<qint64> &count = container.read(countProfiles);
    // The first result is not there when read returns; checking the value without waiting would
    // race with the query.
    ASSERT_TRUE(spinUntil([&] { return !count.isLoading(); }));
    EXPECT_EQ(count.value(), 0);
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("app/tarsin.sqlite"))));

    AppDatabase &db = container.read(appDatabaseProvider);
    int changes = 0;
    QObject::connect(&count, &LiveValueBase::changed, [&] { ++changes; });
    test::await(db.run([](Connection &c) {
        c.execute(QStringLiteral("INSERT INTO company_profile (uuid, name, state_code, "
                                 "created_at, updated_at) VALUES ('u1', 'Shop', '33', 1, 1)"));
    }));
    // Nobody asks for the count again. The insert into the table is what makes the live value
    // rerun its query.
    ASSERT_TRUE(spinUntil([&] { return count.value() == 1; }));
    // At least one, because a single write may be announced more than once.
    EXPECT_GE(changes, 1);

    // A QPointer turns null when its object is destroyed. After the invalidation db and count are
    // dangling references, so the checks use this pointer and the provider instead.
    QPointer<AppDatabase> watched(&db);
    container.invalidate(appDatabaseProvider);
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(container.exists(countProfiles));
}

TEST(FutureProviderTest, CarriesTheValueOrTheFailure)
{
    const auto ok = futureProvider<int>(QStringLiteral("okProvider"), [](ProviderContainer &) {
        QPromise<int> promise;
        promise.start();
        promise.addResult(42);
        // The future is already finished when it is returned, so the test does not depend on a
        // worker thread.
        promise.finish();
        return promise.future();
    });
    const auto failing =
        futureProvider<int>(QStringLiteral("failingProvider"), [](ProviderContainer &) {
            QPromise<int> promise;
            promise.start();
            promise.setException(
                std::make_exception_ptr(InvalidStateError(QStringLiteral("boom"))));
            promise.finish();
            return promise.future();
        });
    ProviderContainer container;
    auto &good = container.read(ok);
    auto &bad = container.read(failing);
    // Even a finished future is reported as loading at first; its result arrives later and not
    // inside read.
    EXPECT_TRUE(good.isLoading());
    ASSERT_TRUE(spinUntil([&] { return !good.isLoading() && !bad.isLoading(); }));
    EXPECT_EQ(good.value(), 42);
    EXPECT_TRUE(bad.hasError());
    EXPECT_EQ(bad.errorText(), QStringLiteral("boom"));
    // The value is an optional that stays empty on failure, so a caller can't mistake a default 0
    // for a result.
    EXPECT_FALSE(bad.value().has_value());
}
