#pragma once

#include "database/tables/party_tables.h"
#include "invoicing/documents_repository.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class ProviderWatch;

// "/documents/:docType/:id": one pre-sale document read-only, with Edit while open, Print,
// Delete (also the Delete key) and the conversion button. Every action first checks that the
// document still exists: one deleted elsewhere meanwhile is said to be gone and nothing is
// written.
class DocumentDetailScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentDetailScreen)

public:
    DocumentDetailScreen(ProviderContainer &container, std::int64_t id, QWidget *parent = nullptr);
    ~DocumentDetailScreen() override;

private:
    void render();
    void renderDocument(const DocumentWithLines &detail);
    void reload();
    void back();
    const DocumentWithLines *loaded() const;
    QCoro::Task<bool> stillExists();
    QCoro::Task<> deleteDocument();
    QCoro::Task<> convert();
    QCoro::Task<> edit();
    QCoro::Task<> print();

    ProviderContainer &m_container;
    std::int64_t m_id;
    ProviderWatch<std::optional<DocumentWithLines>> *m_detail = nullptr;
    ProviderWatch<std::vector<Party>> *m_parties = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_delete = nullptr;
    QVBoxLayout *m_body = nullptr;
    bool m_busy = false;
};

} // namespace tarsin
