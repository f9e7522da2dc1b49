#pragma once

#include "database/tables/item_tables.h"

#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace tarsin {

class ProviderContainer;
template <class T> class LiveValue;

// The serial numbers of an item in its stock history, with a search field over the numbers.
// Shows nothing while loading or after an error.
class SerialsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SerialsScreen)

public:
    SerialsScreen(ProviderContainer &container, std::int64_t itemId, QWidget *parent = nullptr);

private:
    void rebuild();
    void refilter();

    LiveValue<std::vector<ItemSerial>> &m_serials;
    QVBoxLayout *m_layout;
    QWidget *m_header = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_list = nullptr;
};

} // namespace tarsin
