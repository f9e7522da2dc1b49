#pragma once

#include "company/company_repository.h"
#include "database/app_database.h"
#include "database/app_database_provider.h"
#include "platform/secure_store.h"
#include "shared/app_log.h"
#include "shared/providers/provider_container.h"
#include "shared/secure_store_provider.h"
#include "support/sync_account_stand_in.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "sync/sync_auth.h"
#include "sync/sync_backend.h"
#include "sync/sync_controller.h"
#include "sync/sync_device_files.h"
#include "sync/sync_device_identity.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tarsin::test {

inline const QString kOwner = QStringLiteral("owner@shop.test");

// One device of the shop: its own application folder and database, its own secure store, and
// a container over them, pointed at the stand-in.
class SyncDevice final
{
public:
    explicit SyncDevice(SyncAccountStandIn &backend)
        : m_backend(backend)
    {
        useBackend();
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            appDatabaseProvider.overrideWith([this](ProviderContainer &) {
                return std::make_unique<AppDatabase>(
                    [path = m_db.folder().path()] { return path; });
            }),
            secureStoreProvider.overrideWith([this](ProviderContainer &) {
                auto store = std::make_unique<ForwardingStore>(m_secure);
                store->delayReads = m_delayReads;
                return store;
            }),
            // Each device keeps its files in its own folder, whichever folder the process
            // was given last.
            syncRegistrationStoreProvider.overrideWith([this](ProviderContainer &) {
                return std::make_unique<SyncRegistrationStore>([this] { return ensuredFolder(); });
            }),
            syncKillSwitchStoreProvider.overrideWith([this](ProviderContainer &) {
                return std::make_unique<SyncKillSwitchStore>([this] { return ensuredFolder(); });
            }),
            syncDeviceIdStoreProvider.overrideWith([this](ProviderContainer &) {
                return std::make_unique<SyncDeviceIdStore>([this] { return ensuredFolder(); });
            }),
        });
    }
    ~SyncDevice()
    {
        m_container.reset();
        setSyncBackendSettingsOverride(std::nullopt);
    }
    SyncDevice(const SyncDevice &) = delete;
    SyncDevice &operator=(const SyncDevice &) = delete;

    // A fresh backend client on the stand-in, as after a restart of the program.
    void useBackend()
    {
        setSyncBackendSettingsOverride(SyncAccountSettings{
            m_backend.url().toString(), QString::fromLatin1(SyncAccountStandIn::publishableKey()),
            m_backend.url().toString()});
    }

    ProviderContainer &container() { return *m_container; }
    InMemorySecureStore &secure() { return m_secure; }
    // Every read of the secure store waits for the event loop once, as the platform's does.
    void delaySecureReads()
    {
        m_delayReads = true;
        m_container->invalidate(secureStoreProvider);
    }
    TestDatabase &database() { return m_db; }
    AppDatabase &db() { return m_container->read(appDatabaseProvider); }
    QString appFolder() const { return m_db.folder().filePath(QStringLiteral("app")); }
    QString ensuredFolder() const
    {
        QDir().mkpath(appFolder());
        return appFolder();
    }
    QString file(const QString &name) const { return QDir(appFolder()).filePath(name); }
    bool hasFile(const QString &name) const { return QFile::exists(file(name)); }
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Every file of the device's folders that holds the bytes: the databases with their -wal
    // files (where a commit stays until a checkpoint), the app folder's files, all of them.
    QStringList filesHolding(const QByteArray &bytes) const
    {
        QStringList found;
        QDirIterator it(m_db.folder().path(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes))
                found.push_back(f.fileName());
        }
        return found;
    }

    // ensureBackendInitialized and a rebuilt controller, waited for.
    SyncController &openAccount()
    {
        reloadSyncAccount(*m_container);
        SyncController &controller = m_container->read(syncControllerProvider);
        QCoro::waitFor(controller.whenBuilt());
        return controller;
    }
    SyncController &controller() { return m_container->read(syncControllerProvider); }
    SyncState state() { return controller().currentSyncState(); }

    // Signs in through the screens' two steps with the code the stand-in e-mailed.
    void signIn(const QString &email = kOwner)
    {
        SyncController &c = openAccount();
        ASSERT_TRUE(QCoro::waitFor(c.sendSignInCode(email)));
        const std::optional<QString> code = m_backend.sentCode(email);
        ASSERT_TRUE(code);
        ASSERT_TRUE(QCoro::waitFor(c.verifySignInCode(*code, email)));
    }

    void createProfile()
    {
        await(CompanyRepository(db()).createCompanyProfile(
            QStringLiteral("Shop"), QString(), false, QStringLiteral("29"), QString(), QString(),
            QString(), QStringLiteral("INV/"), QStringLiteral("a4")));
    }
    QString deviceSeries()
    {
        return await(db().run([](Connection &c) {
            return c.queryOne(QStringLiteral("SELECT device_series FROM company_profile"))
                ->text("device_series");
        }));
    }

private:
    // The container owns what a recipe gives it; the test keeps the store itself.
    class ForwardingStore final : public SecureStore
    {
    public:
        explicit ForwardingStore(SecureStore &store)
            : m_store(store)
        {
        }
        QCoro::Task<std::optional<QString>> read(QString key) override
        {
            if (delayReads) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(0);
                co_await timer;
            }
            auto reading = m_store.read(key);
            const std::optional<QString> value = co_await reading;
            co_return value;
        }
        bool delayReads = false;
        QCoro::Task<> write(QString key, QString value) override
        {
            return m_store.write(key, value);
        }
        QCoro::Task<> remove(QString key) override { return m_store.remove(key); }

    private:
        SecureStore &m_store;
    };

    SyncAccountStandIn &m_backend;
    TestDatabase m_db;
    InMemorySecureStore m_secure;
    bool m_delayReads = false;
    std::unique_ptr<ProviderContainer> m_container;
};

// Today's log, read back.
inline QString todaysLog()
{
    const QDir logs(logsDirectory());
    QString all;
    for (const QString &name : logs.entryList({QStringLiteral("app-*.log")}, QDir::Files)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

} // namespace tarsin::test
