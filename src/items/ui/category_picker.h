#pragma once

#include "database/tables/item_tables.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;

namespace tarsin {

class ProviderContainer;
template <class T> class LiveValue;

// The item editor's "Category (optional)" dropdown: "— none —", the live categories and
// "+ New category…", which creates one on the spot (or picks the existing one of that name).
class CategoryPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryPicker)

public:
    using Callback = std::function<void(const std::optional<QString> &categoryUuid)>;

    CategoryPicker(ProviderContainer &container, std::optional<QString> chosen, Callback onChange,
                   QWidget *parent = nullptr);

    void setChosen(const std::optional<QString> &categoryUuid);
    QComboBox *comboBox() const { return m_combo; }

    inline static const QString kNewCategoryMarker = QStringLiteral("__new_category__");

private:
    void rebuild();
    QCoro::Task<> createCategory();

    ProviderContainer &m_container;
    LiveValue<std::vector<ItemCategory>> &m_categories;
    std::optional<QString> m_chosen;
    Callback m_onChange;
    QComboBox *m_combo;
};

} // namespace tarsin
