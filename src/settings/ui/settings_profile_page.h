#pragma once

#include "database/tables/party_tables.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace tarsin {

class ProviderContainer;

// A settings page built from the live company profile: a spinner until the row is there,
// "Error: ..." on a failure, then its sections, built once from the first row so that later
// changes of the row never reset what is being edited.
class SettingsProfilePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsProfilePage)

public:
    using Build = std::function<void(const CompanyProfileData &row, QVBoxLayout *sections)>;

    SettingsProfilePage(ProviderContainer &container, Build build, QWidget *parent,
                        const QString &objectName);

    // Sets the sections' builder; they are built as soon as the row is there.
    void setBuild(Build build);

    bool hasSections() const { return m_built; }

private:
    void sync();

    ProviderContainer &m_container;
    Build m_build;
    QWidget *m_status = nullptr;
    QWidget *m_sections;
    bool m_built = false;
};

} // namespace tarsin
