#pragma once

#include "invoicing/document_list.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace tarsin {

class ListScreen;
class ProviderContainer;

// "/documents/:docType": the live documents of one kind, searched, filtered by status, with
// totals and the row actions (convert and edit while open, open, delete).
class DocumentsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DocumentsScreen)

public:
    DocumentsScreen(ProviderContainer &container, PreSaleDocType type, QWidget *parent = nullptr);

    ListScreen *list() const { return m_list; }

private:
    void push(const QString &location);
    QCoro::Task<> deleteFromList(DocumentListRow row);
    QCoro::Task<> convertFromList(DocumentListRow row);

    ProviderContainer &m_container;
    PreSaleDocType m_type;
    ListScreen *m_list;
};

} // namespace tarsin
