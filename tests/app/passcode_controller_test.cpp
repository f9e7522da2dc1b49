/*
 * Checks how the passcode controller locks, counts misses and unlocks, against a real store in a
 * temporary folder. What it knows exists twice: in the controller's current state and in the
 * stored record. Making another controller over the same store stands for a restart and shows what
 * was kept on disk. Time is moved by hand to step through the lockout of 30,000 milliseconds. A
 * test that needs a locked start saves a record before it makes the controller.
 */
#include "passcode/passcode_controller.h"
#include "passcode/passcode_service.h"
#include "passcode/passcode_store.h"
#include "platform/file_ops.h"
#include "shared/clock.h"
#include "shared/user_facing_error.h"
#include "support/file_size_limit.h"
#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

using namespace tarsin;

namespace {

// Few digests keep the tests quick; the record's own count is what every check uses.
PasscodeRecord recordFor(const QString &pin, std::optional<int> length, int iterations = 3)
{
    PasscodeService service;
    PasscodeRecord record;
    record.salt = service.newSalt();
    record.iterations = iterations;
    // The hash fits only the salt and the count it was made with, so the three are stored
    // together.
    record.hash = service.hashPasscode(pin, record.salt, iterations);
    // Without a value this is a record that does not yet know how long its passcode is.
    record.length = length;
    return record;
}

class PasscodeControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setClockOverride([this] { return m_now; });
    }
    void TearDown() override { setClockOverride({}); }

    // Each call gives a controller with its own state over the one shared store, so a second one
    // knows only what the first has saved.
    std::unique_ptr<PasscodeController> makeController()
    {
        return std::make_unique<PasscodeController>(m_store, m_service);
    }
    bool verify(PasscodeController &c, const QString &pin) { return c.verifyPasscode(pin); }

    // Declared first, so the folder is in place before the store is built and is removed after it.
    test::TempAppFolder m_folder;
    PasscodeStore m_store;
    PasscodeService m_service;
    std::int64_t m_now = 1'700'000'000'000;
};

} // namespace

TEST_F(PasscodeControllerTest, NoRecordMeansUnlockedAndEveryCheckFails)
{
    auto controller = makeController();
    const PasscodeState state = controller->current();
    EXPECT_FALSE(state.hasPasscode);
    EXPECT_FALSE(state.isLocked);
    EXPECT_FALSE(verify(*controller, QStringLiteral("1234")));
    EXPECT_FALSE(controller->changePasscode(QStringLiteral("1234"), QStringLiteral("5678")));
    EXPECT_FALSE(controller->removePasscode(QStringLiteral("1234")));
    controller->setPasscodeGuard(true);
    // Setting the guard without a passcode must not create a record, which the next start would
    // take for a passcode.
    EXPECT_FALSE(m_store.load());
    // The three failed calls above are no misses: there is nothing to guess.
    EXPECT_EQ(controller->current().failedAttempts, 0);
}

TEST_F(PasscodeControllerTest, StoredRecordLocksAtStartAndTheRightPinUnlocks)
{
    m_store.save(recordFor(QStringLiteral("2468"), 4));
    auto controller = makeController();
    EXPECT_TRUE(controller->current().isLocked);
    EXPECT_EQ(controller->current().pinLength, 4);
    EXPECT_FALSE(verify(*controller, QStringLiteral("1111")));
    EXPECT_FALSE(verify(*controller, QStringLiteral("2222")));
    EXPECT_FALSE(verify(*controller, QStringLiteral("3333")));
    EXPECT_EQ(controller->current().failedAttempts, 3);
    EXPECT_TRUE(verify(*controller, QStringLiteral("2468")));
    EXPECT_FALSE(controller->current().isLocked);
    EXPECT_EQ(controller->current().failedAttempts, 0);
}

TEST_F(PasscodeControllerTest, FifthMissLocksOutAndEveryLaterMissLocksAgain)
{
    m_store.save(recordFor(QStringLiteral("2468"), 4));
    auto controller = makeController();
    // Four misses bring no lockout yet; the fifth, below, sets its end to 30,000 ms from now.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(verify(*controller, QStringLiteral("0000")));
    EXPECT_FALSE(controller->current().lockedUntil);
    EXPECT_FALSE(verify(*controller, QStringLiteral("0000")));
    ASSERT_TRUE(controller->current().lockedUntil);
    EXPECT_EQ(*controller->current().lockedUntil, m_now + 30000);

    // During the lockout even the right passcode fails, and nothing is counted.
    m_now += 29999;
    EXPECT_FALSE(verify(*controller, QStringLiteral("2468")));
    EXPECT_EQ(controller->current().failedAttempts, 5);

    // The lockout ends exactly at 30,000 ms; one millisecond earlier the right passcode was still
    // refused. The count stays at 5, so a single further miss makes it 6 and locks again.
    m_now += 1;
    EXPECT_FALSE(verify(*controller, QStringLiteral("0000")));
    EXPECT_EQ(controller->current().failedAttempts, 6);
    EXPECT_EQ(*controller->current().lockedUntil, m_now + 30000);

    // A restart gives no fresh tries: the count and the lockout come back with the record.
    auto restarted = makeController();
    EXPECT_EQ(restarted->current().failedAttempts, 6);
    EXPECT_EQ(restarted->current().lockedUntil, m_now + 30000);
    EXPECT_FALSE(verify(*restarted, QStringLiteral("2468")));
    // The try made during the lockout was not counted on disk either.
    EXPECT_EQ(m_store.load()->failedAttempts, 6);

    // The right passcode after the lockout clears the kept count too.
    m_now += 30000;
    EXPECT_TRUE(verify(*restarted, QStringLiteral("2468")));
    EXPECT_EQ(m_store.load()->failedAttempts, 0);
    EXPECT_FALSE(m_store.load()->lockedUntil);
    EXPECT_EQ(makeController()->current().failedAttempts, 0);
}

TEST_F(PasscodeControllerTest, FiveMissesAndARestartGiveNoFreshTries)
{
    m_store.save(recordFor(QStringLiteral("2468"), 4));
    // A new controller for each miss, so the count can grow only by way of the store.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(verify(*makeController(), QStringLiteral("0000")));
    auto controller = makeController();
    EXPECT_TRUE(controller->current().isLockedOutAt(m_now));
    EXPECT_FALSE(verify(*controller, QStringLiteral("2468")));

    // A clock set back does not stretch the lockout beyond its length.
    PasscodeRecord far = *m_store.load();
    // Ten days ahead, as if the clock had stood later when the lockout was saved. On loading, the
    // end is cut to at most 30,000 ms from now.
    far.lockedUntil = m_now + 10 * 86'400'000LL;
    m_store.save(far);
    EXPECT_EQ(makeController()->current().lockedUntil, m_now + 30000);
}

TEST_F(PasscodeControllerTest, ChangeAndRemoveShareTheMissCounterAndTheLockout)
{
    m_store.save(recordFor(QStringLiteral("2468"), 4));
    auto controller = makeController();
    // Three misses by change, one by remove and one by verify make the five that lock out.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(controller->changePasscode(QStringLiteral("0000"), QStringLiteral("1357")));
    }
    EXPECT_FALSE(controller->removePasscode(QStringLiteral("0000")));
    EXPECT_FALSE(verify(*controller, QStringLiteral("0000")));
    EXPECT_TRUE(controller->current().lockedUntil);

    // Locked out: the right current passcode is refused by every form.
    EXPECT_FALSE(controller->removePasscode(QStringLiteral("2468")));
    EXPECT_TRUE(m_store.load());

    m_now += 30000;
    EXPECT_TRUE(controller->changePasscode(QStringLiteral("2468"), QStringLiteral("135790")));
    EXPECT_EQ(controller->current().failedAttempts, 0);
    EXPECT_EQ(controller->current().pinLength, 6);
    const auto changed = m_store.load();
    ASSERT_TRUE(changed);
    // The change writes a fresh record with the default count, not the 3 of recordFor, so the new
    // hash has to be checked with the values stored beside it.
    EXPECT_EQ(changed->iterations, PasscodeRecord::kDefaultIterations);
    EXPECT_TRUE(m_service.passcodeMatches(QStringLiteral("135790"), changed->salt, changed->hash,
                                          changed->iterations));
}

TEST_F(PasscodeControllerTest, RecordWithoutLengthLearnsItAtTheFirstCorrectPin)
{
    m_store.save(recordFor(QStringLiteral("24680"), std::nullopt));
    auto controller = makeController();
    EXPECT_FALSE(controller->current().pinLength);
    // Only a match proves the length, here 5. It is then saved, so the next start knows it.
    EXPECT_TRUE(verify(*controller, QStringLiteral("24680")));
    EXPECT_EQ(controller->current().pinLength, 5);
    EXPECT_EQ(m_store.load()->length, 5);
    EXPECT_EQ(makeController()->current().pinLength, 5);
}

// Each try is counted on disk before the passcode is compared, so a disk that cannot take the
// count (full, read-only) refuses tries rather than handing out uncounted ones that a restart
// would forget.
TEST_F(PasscodeControllerTest, ATryWhoseCountCannotBeStoredIsRefusedUntilItCanBe)
{
    // Has no length, so the successful try at the end has to store that as well as the cleared
    // count.
    const PasscodeRecord stored = recordFor(QStringLiteral("24680"), std::nullopt);
    m_store.save(stored);
    auto controller = makeController();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(verify(*controller, QStringLiteral("1111")));
    const PasscodeRecord fourMisses = *m_store.load();
    EXPECT_EQ(fourMisses.failedAttempts, 4);
    {
        // Leaves too little room to write the record, so saving fails until the end of this block
        // lifts the limit.
        test::FileSizeLimit limit(8);
        // The wrong and the right passcode must meet the same refusal. An exception rather than
        // false tells it apart from a miss.
        for (const QString &pin : {QStringLiteral("1111"), QStringLiteral("24680")}) {
            SCOPED_TRACE(pin.toStdString());
            try {
                verify(*controller, pin);
                FAIL() << "a try was taken that could not be counted";
            } catch (const UserFacingError &refused) {
                EXPECT_TRUE(refused.message().startsWith(
                    QStringLiteral("The passcode cannot be checked now: the count of tries could "
                                   "not be saved")));
            }
        }
        EXPECT_TRUE(controller->current().isLocked);
        // A restart on the full disk starts from the stored count, and still refuses.
        controller = makeController();
        EXPECT_THROW(verify(*controller, QStringLiteral("24680")), UserFacingError);
    }
    // The whole record is as it was after four misses: the failed writes neither damaged it nor
    // moved the count.
    EXPECT_EQ(m_store.load(), fourMisses);
    // The refused tries are not counted in memory either, so state and record still agree.
    EXPECT_EQ(controller->current().failedAttempts, 4);
    // Room again: the fifth miss locks out, as it would have without the full disk.
    EXPECT_FALSE(verify(*controller, QStringLiteral("1111")));
    EXPECT_TRUE(controller->current().isLockedOutAt(m_now));
    EXPECT_TRUE(makeController()->current().isLockedOutAt(m_now));
    m_now += 30000;
    EXPECT_TRUE(verify(*controller, QStringLiteral("24680")));
    EXPECT_FALSE(controller->current().isLocked);
    EXPECT_EQ(m_store.load()->failedAttempts, 0);
    EXPECT_EQ(m_store.load()->length, 5);
}

TEST_F(PasscodeControllerTest, SetDoesNotLockRemoveClearsAndGuardIsStored)
{
    auto controller = makeController();
    // Three digits are too few. The accepted one begins with a zero, which counts as a digit: the
    // passcode is text, not a number.
    EXPECT_FALSE(controller->setPasscode(QStringLiteral("123")));
    EXPECT_TRUE(controller->setPasscode(QStringLiteral("0123")));
    EXPECT_TRUE(controller->current().hasPasscode);
    EXPECT_FALSE(controller->current().isLocked);
    controller->setPasscodeGuard(true);
    EXPECT_TRUE(controller->current().guardEnabled);
    EXPECT_TRUE(m_store.load()->guardEnabled);
    // Setting a passcode leaves the running controller open, but a new one over the same record
    // starts locked.
    EXPECT_TRUE(makeController()->current().isLocked);

    EXPECT_TRUE(controller->removePasscode(QStringLiteral("0123")));
    // Compares the whole state, so the guard switched on above has to be back at its default too.
    EXPECT_EQ(controller->current(), PasscodeState{});
    EXPECT_FALSE(m_store.load());
}
