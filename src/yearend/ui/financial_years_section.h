#pragma once

#include "database/tables/document_tables.h"
#include "shared/ui/settings_section_card.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;

// The years closed and reopened so far, each with its summary, and the close of the next year
// that may be closed.
class FinancialYearsSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinancialYearsSection)

public:
    FinancialYearsSection(ProviderContainer &container, QWidget *parent);

private:
    void renderClosures();
    void renderCloseArea();
    QCoro::Task<> openClose();
    QCoro::Task<> openSummary(FyClosure closure);
    void refresh();

    ProviderContainer &m_container;
    QVBoxLayout *m_closures = nullptr;
    QVBoxLayout *m_closeArea = nullptr;
    std::function<void()> m_renderClosures;
    std::function<void()> m_renderCloseArea;
};

// One closed or reopened year: its lock, label, dates and the "View summary" button.
class FyClosureTile final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FyClosureTile)

public:
    FyClosureTile(const FyClosure &closure, QWidget *parent);

    QPushButton *summaryButton() const { return m_summary; }

private:
    QPushButton *m_summary;
};

} // namespace tarsin
