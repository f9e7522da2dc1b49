#pragma once

#include "money/account_statement_export.h"
#include "shared/date_range.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace tarsin {

class DataTableView;
class ProviderContainer;

// "/cash-bank/:uuid/statement": the account's statement for a chosen period (the presets or a
// custom range): opening balance, the movements with running balances, totals and closing
// balance, saved as CSV. Read once per period; it writes nothing but the file. The rows are
// read narrow (amounts and running balances of the whole period at once), their texts a page
// at a time as they are scrolled to.
class AccountStatementPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountStatementPage)

public:
    AccountStatementPage(ProviderContainer &container, QString uuid, std::function<void()> back,
                         QWidget *parent = nullptr);
    ~AccountStatementPage() override;

    const DateRange &period() const { return m_period; }
    // Whether the latest load has finished (with a statement, none or a failure).
    bool isLoaded() const { return m_loaded; }

    void setStatementPeriod(DateRange period);

private:
    QCoro::Task<> loadAccountStatement();
    QCoro::Task<> pickCustomStatementPeriod();
    QCoro::Task<> exportAccountStatementCsv();
    void render();
    QWidget *headerCard(const AccountStatementView &loaded, QWidget *parent);
    QWidget *periodChips(QWidget *parent);
    QWidget *statementTable(const std::shared_ptr<const AccountStatementLines> &statement,
                            QWidget *parent);

    ProviderContainer &m_container;
    QString m_uuid;
    QList<DateRange> m_presets;
    DateRange m_period;
    int m_loadNumber = 0;
    bool m_loaded = false;
    QString m_error;
    std::optional<AccountStatementView> m_data;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace tarsin
