#pragma once

#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace tarsin {

class ProviderContainer;

// The sections that only lead elsewhere.

class RecycleBinSettingsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecycleBinSettingsSection)
public:
    RecycleBinSettingsSection(ProviderContainer &container, QWidget *parent);
};

class KeyboardSearchSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardSearchSection)
public:
    KeyboardSearchSection(ProviderContainer &container, QWidget *parent);
};

class CashBankSettingsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CashBankSettingsSection)
public:
    CashBankSettingsSection(ProviderContainer &container, QWidget *parent);
};

// "Transfer stock" shows only with two or more locations; the count is read again after the
// locations manager closes.
class StorageLocationsSettingsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StorageLocationsSettingsSection)
public:
    StorageLocationsSettingsSection(ProviderContainer &container, QWidget *parent);

    QCoro::Task<> manageLocations();

private:
    void watchCount();
    void syncTransfer();

    ProviderContainer &m_container;
    QPushButton *m_transfer;
};

} // namespace tarsin
