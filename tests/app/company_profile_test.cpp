/*
 * Checks the company profile on its way from the onboarding form to the stored row. The fixture's
 * tests write through the repository taken from a provider container, then read the row back with
 * the DAO through the test's own database; both work on the same temporary folder. Time comes from
 * a clock the tests set by hand, so stamps can be compared exactly. The form test needs no
 * database: it fills in fields and looks at the problems reported and at the profile that would be
 * saved.
 */
#include "app/onboarding_form.h"
#include "company/company_profile_dao.h"
#include "company/company_providers.h"
#include "database/app_database_provider.h"
#include "shared/clock.h"
#include "shared/providers/provider_container.h"
#include "shared/user_facing_error.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <gtest/gtest.h>

using namespace tarsin;
using test::await;
using test::spinUntil;

namespace {

class CompanyProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads m_now through this, so adding to m_now moves the time for the code
        // under test at once. TearDown has to clear the override, or it would outlive the fixture
        // it points to.
        setClockOverride([this] { return m_now; });
    }
    void TearDown() override { setClockOverride({}); }

    // Built on first use, so a test can put rows into m_db before the container exists, as the
    // deleted-row test does.
    ProviderContainer &container()
    {
        if (!m_container) {
            m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
                appDatabaseProvider.overrideWith([this](ProviderContainer &) {
                    // The factory captures a copy of the path, not a reference to m_db, and opens
                    // the very folder m_db uses.
                    return std::make_unique<AppDatabase>(
                        [path = m_db.folder().path()] { return path; });
                })});
        }
        return *m_container;
    }
    // Reads past the providers, so it shows what reached the database and not what a live provider
    // holds. Empty when there is no row or only a deleted one.
    std::optional<CompanyProfileData> stored()
    {
        return m_db.run([](Connection &c) { return CompanyProfileDao(c).getCompanyProfile(); });
    }

    test::TestDatabase m_db;
    // Declared after m_db, so it is destroyed first, while the database folder it was opened on
    // still exists.
    std::unique_ptr<ProviderContainer> m_container;
    std::int64_t m_now = 1'700'000'000'000;
};

} // namespace

TEST_F(CompanyProfileTest, LiveProfileFollowsTheFirstSaveAndLeavesOtherColumnsAlone)
{
    // Kept as a reference: the same object shows the later states, which is what the waits below
    // poll.
    auto &profile = container().read(companyProfileProvider);
    ASSERT_TRUE(spinUntil([&] { return !profile.isLoading(); }));
    // Two layers of optional: the outer one is set once loading is done, the inner one stays empty
    // while there is no company.
    ASSERT_TRUE(profile.value().has_value());
    EXPECT_FALSE(profile.value()->has_value());

    auto &repository = container().read(companyRepositoryProvider);
    const std::int64_t id = await(repository.createCompanyProfile(
        QStringLiteral("Ram Traders"), QString(), false, QStringLiteral("33"), QString(), QString(),
        QString(), QStringLiteral("INV"), QStringLiteral("THERMAL_80")));
    // The awaited create does not promise that the live value has caught up, hence the second
    // wait.
    ASSERT_TRUE(spinUntil([&] { return profile.value() && profile.value()->has_value(); }));
    const CompanyProfileData &row = **profile.value();
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.name, QStringLiteral("Ram Traders"));
    EXPECT_EQ(row.invoicePrintFormat, QStringLiteral("THERMAL_80"));
    // The create call passes neither a credit note prefix nor a theme, so these are the defaults
    // of a new row.
    EXPECT_EQ(row.creditNotePrefix, QStringLiteral("CN"));
    EXPECT_EQ(row.invoiceTheme, QStringLiteral("classic"));

    // A second create updates the live row by id; the stamp moves even for equal values.
    m_now += 5000;
    const std::int64_t again = await(repository.createCompanyProfile(
        QStringLiteral("Ram Traders"), QString(), false, QStringLiteral("33"), QString(), QString(),
        QString(), QStringLiteral("INV"), QStringLiteral("A4")));
    EXPECT_EQ(again, id);
    EXPECT_EQ(stored()->updatedAt, m_now);
    EXPECT_EQ(stored()->invoicePrintFormat, QStringLiteral("A4"));
}

TEST_F(CompanyProfileTest, DeletedRowCountsAsNoProfile)
{
    m_db.run([](Connection &c) {
        c.execute(QStringLiteral(
            "INSERT INTO company_profile (uuid, name, state_code, created_at, updated_at, "
            "deleted_at) VALUES ('old', 'Old', '27', 1, 1, 5)"));
    });
    EXPECT_FALSE(stored());
    auto &repository = container().read(companyRepositoryProvider);
    const std::int64_t id = await(repository.createCompanyProfile(
        QStringLiteral("New"), QString(), false, QStringLiteral("33"), QString(), QString(),
        QString(), QStringLiteral("INV"), QStringLiteral("A4")));
    // The deleted row was the first in the table and has id 1. Another id shows that a new row was
    // added and the old one not revived.
    EXPECT_NE(id, 1);
    EXPECT_EQ(stored()->name, QStringLiteral("New"));
    EXPECT_TRUE(await(repository.setDefaultPrintFormat(QStringLiteral("A5"))));
}

TEST_F(CompanyProfileTest, UpdatesWithoutALiveRowChangeNothingAndNullsAreWritten)
{
    auto &repository = container().read(companyRepositoryProvider);
    EXPECT_FALSE(await(repository.setDefaultPrintFormat(QStringLiteral("A5"))));
    await(repository.createCompanyProfile(QStringLiteral("Shop"), QString(), false,
                                          QStringLiteral("33"), QString(), QString(), QString(),
                                          QStringLiteral("INV"), QStringLiteral("A4")));
    EXPECT_TRUE(
        await(repository.setInvoiceStyle(QStringLiteral("modern"), QStringLiteral("#112233"))));
    // An empty colour is written as null rather than read as "leave alone"; otherwise #112233
    // would still be there.
    EXPECT_TRUE(await(repository.setInvoiceStyle(QStringLiteral("modern"), std::nullopt)));
    EXPECT_FALSE(stored()->invoiceAccentColor);
    // Both texts are trimmed: a blank address becomes null, and " Ram " is stored as "Ram".
    EXPECT_TRUE(
        await(repository.setUpiSettings(QStringLiteral("  "), QStringLiteral(" Ram "), false)));
    EXPECT_FALSE(stored()->upiVpa);
    EXPECT_EQ(stored()->upiPayeeName, QStringLiteral("Ram"));
}

TEST_F(CompanyProfileTest, NamesAndPrefixesAreStoredOnOneLineAndLongNamesRefused)
{
    auto &repository = container().read(companyRepositoryProvider);
    // A line break inside becomes one space, even as the pair \r\n, and the one at the end is
    // dropped.
    await(repository.createCompanyProfile(QStringLiteral("Ram\r\nTraders\n"), QString(), false,
                                          QStringLiteral("33"), QString(), QString(), QString(),
                                          QStringLiteral("S\nG"), QStringLiteral("A4")));
    EXPECT_EQ(stored()->name, QStringLiteral("Ram Traders"));
    EXPECT_EQ(stored()->invoicePrefix, QStringLiteral("S G"));

    try {
        await(repository.updateBusinessProfile(QString(10'000, QLatin1Char('x')), QString(), false,
                                               QStringLiteral("33"), QString(), QString(),
                                               QString(), QStringLiteral("INV")));
        FAIL() << "a name of 10,000 characters was stored";
    } catch (const InvalidDataException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Business name must be at most 120 characters."));
    }
    // The refused update wrote nothing, so the name from the create is still stored.
    EXPECT_EQ(stored()->name, QStringLiteral("Ram Traders"));
}

TEST(OnboardingFormTest, ChecksAndTheProfileItSaves)
{
    OnboardingForm form;
    EXPECT_EQ(form.validate().name, QStringLiteral("Required"));
    // A missing state is reported by its own method, apart from the errors of validate.
    EXPECT_EQ(form.stateProblem(), QStringLiteral("Please pick your state."));

    form.name = QStringLiteral("  Ram Traders ");
    form.stateCode = QStringLiteral("27");
    form.invoicePrefix = QStringLiteral("  ");
    form.phone = QStringLiteral("98765");
    form.email = QStringLiteral("ram@");
    const OnboardingForm::Errors errors = form.validate();
    EXPECT_FALSE(errors.name);
    EXPECT_EQ(errors.phone, QStringLiteral("Phone must be a 10-digit mobile number."));
    EXPECT_TRUE(errors.email);
    form.phone.clear();
    form.email.clear();
    OnboardingForm::Profile p = form.toProfile();
    EXPECT_EQ(p.name, QStringLiteral("Ram Traders"));
    // A prefix of blanks falls back to INV.
    EXPECT_EQ(p.invoicePrefix, QStringLiteral("INV"));
    EXPECT_EQ(p.invoicePrintFormat, QStringLiteral("THERMAL_80"));
    EXPECT_EQ(p.stateCode, QStringLiteral("27"));

    // Two digits of a state code choose it at once; others leave the choice alone.
    form.setGstin(QStringLiteral("99"));
    EXPECT_EQ(form.stateCode, QStringLiteral("99"));
    form.setGstin(QStringLiteral("00"));
    EXPECT_EQ(form.stateCode, QStringLiteral("99"));
    form.registered = true;
    // The number is trimmed and put in capitals, and its first two digits replace the chosen
    // state: 99 becomes 33.
    form.setGstin(QStringLiteral(" 33abcde1234f1z7 "));
    EXPECT_FALSE(form.validate().gstin);
    p = form.toProfile();
    EXPECT_EQ(p.gstin, QStringLiteral("33ABCDE1234F1Z7"));
    EXPECT_EQ(p.stateCode, QStringLiteral("33"));
    EXPECT_FALSE(form.stateProblem());

    // The field still holds the number, but an unregistered business saves none. The state it
    // chose stays at 33.
    form.registered = false;
    p = form.toProfile();
    EXPECT_EQ(p.gstin, QString());
    EXPECT_FALSE(p.gstEnabled);
    EXPECT_EQ(p.stateCode, QStringLiteral("33"));
}
