/*
 * Gives the printing UI tests a visible window, a database in a temporary folder and fakes for
 * what would reach outside the process. The provider container is built with overrides, so code
 * under test that reads a provider gets the fake, and a test reads the same provider through the
 * fixture to see what the fake recorded. Tests usually store a profile, a party and perhaps a sale
 * first, then open the screen or sheet on the window. Teardown runs the other way round: the
 * screen goes before the container it may still read from.
 */
#pragma once

#include "database/app_database_provider.h"
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "invoicing/invoice_repository.h"
#include "platform/clipboard.h"
#include "platform/save_file_picker.h"
#include "platform/url_launcher.h"
#include "printing/printing_providers.h"
#include "printing/ui/printing_ui_providers.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "support/fixed_clock.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace tarsin::test {

// A print dialog that prints nothing and keeps what it was handed.
class FakePdfPrintService final : public PdfPrintService
{
public:
    QCoro::Task<std::optional<QString>> printPdf(QWidget *, QByteArray pdf,
                                                 QString jobName) override
    {
        // The bytes and the name are stored at the same index of their two lists. The empty
        // optional returned afterwards is how a print without failure is reported.
        printed.push_back(pdf);
        jobNames.push_back(jobName);
        co_return std::nullopt;
    }
    std::vector<QByteArray> printed;
    QStringList jobNames;
};

// A shown window over a real database in a temporary folder, with the system's link
// handler, clipboard, print and save dialogs replaced by fakes.
class PrintingUi
{
public:
    // The clock stands at 10:00 on 1 June 2025, Indian time: midnight plus 10 times 3,600,000 ms.
    // Dates in the expected texts depend on it or on the same day used in addSale().
    explicit PrintingUi(int width = 1280)
        : m_clock(istMidnightMillis(2025, 6, 1) + 10 * 3'600'000)
        , m_container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([path = m_folder.path()](ProviderContainer &) {
                  // The folder path is captured by value, so the factory does not refer back to
                  // the fixture when the database is created.
                  return std::make_unique<AppDatabase>([path] { return path; });
              }),
              urlLauncherProvider.overrideWith(
                  [](ProviderContainer &) { return std::make_unique<FakeUrlLauncher>(); }),
              clipboardProvider.overrideWith(
                  [](ProviderContainer &) { return std::make_unique<FakeClipboard>(); }),
              pdfPrintServiceProvider.overrideWith(
                  [](ProviderContainer &) { return std::make_unique<FakePdfPrintService>(); }),
              saveFilePickerProvider.overrideWith(
                  [](ProviderContainer &) { return std::make_unique<FakeSaveFilePicker>(); }),
          }))
    {
        window.resize(width, 900);
        window.setLayout(new QVBoxLayout);
        window.show();
    }
    ~PrintingUi()
    {
        // Deleting the page also takes it out of the window, so the window's own destructor does
        // not delete it again. Deleting null is harmless when show() was not used.
        delete screen;
        m_container->disposeAll();
    }
    PrintingUi(const PrintingUi &) = delete;
    PrintingUi &operator=(const PrintingUi &) = delete;

    ProviderContainer &container() { return *m_container; }
    AppDatabase &db() { return m_container->read(appDatabaseProvider); }
    // Blocks until the database task is done and returns its result, so tests can use stored rows
    // on the next line.
    template <class F> auto run(F &&f) { return await(db().run(std::forward<F>(f))); }
    const TempAppFolder &folder() const { return m_folder; }

    // The downcast here and in the next three accessors holds because the constructor overrides
    // each of these providers with exactly that fake.
    FakeUrlLauncher &launcher()
    {
        return static_cast<FakeUrlLauncher &>(m_container->read(urlLauncherProvider));
    }
    FakeClipboard &clipboard()
    {
        return static_cast<FakeClipboard &>(m_container->read(clipboardProvider));
    }
    FakePdfPrintService &printer()
    {
        return static_cast<FakePdfPrintService &>(m_container->read(pdfPrintServiceProvider));
    }
    FakeSaveFilePicker &savePicker()
    {
        return static_cast<FakeSaveFilePicker &>(m_container->read(saveFilePickerProvider));
    }

    // The shop's profile with a UPI id; `adjust` changes it before it is stored.
    void addProfile(const std::function<void(CompanyProfileCompanion &)> &adjust = {})
    {
        run([&](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Test Traders");
            profile.stateCode = QStringLiteral("29");
            profile.gstEnabled = true;
            profile.upiVpa = QStringLiteral("testtraders@okicici");
            if (adjust)
                adjust(profile);
            // The insert comes after `adjust`, so a test can replace or clear the values set
            // above.
            insert(c, profile);
        });
    }
    std::int64_t addParty(const QString &name, std::optional<QString> phone = std::nullopt)
    {
        return run([&](Connection &c) {
            PartiesCompanion party;
            party.name = name;
            party.stateCode = QStringLiteral("29");
            party.phone = phone;
            // The insert gives back the new row's id, which tests pass on to addSale() or use to
            // fetch the party.
            return insert(c, party);
        });
    }
    // A sale of `lines` lines of one unit at 100 rupees, 18 % GST.
    Invoice addSale(std::optional<std::int64_t> partyId, int lines = 2)
    {
        BillInput bill;
        bill.date = istMidnightMillis(2025, 6, 1);
        bill.partyId = partyId;
        for (int i = 1; i <= lines; ++i) {
            InvoiceLineDraft line;
            line.description = QStringLiteral("Item %1").arg(i);
            line.quantityMilli = 1000;
            line.baseQuantityMilli = 1000;
            line.ratePaise = 10000;
            line.taxRateBps = 1800;
            bill.lines.push_back(line);
        }
        InvoiceRepository repository(db());
        // Waiting here keeps the local repository alive until the sale is stored. One line comes
        // to 10000 + 1800 = 11800 paise, the default two lines to 23600.
        return await(repository.createSale(std::move(bill)));
    }

    // Shows `widget` as the window's page; the fixture deletes it.
    template <class W> W *show(W *widget)
    {
        screen = widget;
        // Adding to the layout makes the window the parent. After a second call `screen` holds
        // just the newer widget, and the earlier one stays with the window until that is
        // destroyed.
        window.layout()->addWidget(widget);
        widget->show();
        return widget;
    }

    QWidget window;
    QWidget *screen = nullptr;

private:
    // The declaration order matters: the container's overrides read the folder path, so the folder
    // has to exist first, and members are destroyed in reverse, so the container goes before the
    // folder and the clock.
    TempAppFolder m_folder;
    FixedClock m_clock;
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace tarsin::test
