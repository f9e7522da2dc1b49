#pragma once

#include "shared/ui/select_matching.h"

#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

class QLineEdit;
class QListView;

namespace tarsin {

template <class Item> struct SelectFieldConfig
{
    std::vector<Item> items;
    std::function<QString(const Item &)> itemLabel;
    std::function<QString(const Item &)> itemSubtitle; // may be empty
    std::function<QString(const Item &)> itemSearchText;
    std::function<void(const Item &)> onSelected;
    std::function<void(const QString &)> onCreate;
    std::function<QString(const QString &)> createLabel;
};

class SelectListModel;

// A text field with a list of matches under it, worked from the keyboard: type to filter,
// Arrow Down / Up to move (wrapping), Enter to take the highlighted entry (or the create
// entry after the matches), Escape to close. Keys it does not use (Ctrl+Enter, a second
// Escape) reach the screen.
class SearchableSelectField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchableSelectField)

public:
    static constexpr int kMaxListHeight = 320;
    static constexpr int kMaxResults = 50;
    static constexpr int kEntryHeight = 44;

    explicit SearchableSelectField(QWidget *parent = nullptr);
    ~SearchableSelectField() override;

    // Items may be given again at any time; an open list is matched again at once.
    template <class Item> void configure(SelectFieldConfig<Item> config)
    {
        auto holder = std::make_shared<Holder<Item>>();
        holder->config = std::move(config);
        const auto &c = holder->config;
        std::vector<QString> labels, subtitles, search;
        for (const Item &item : c.items) {
            labels.push_back(c.itemLabel ? c.itemLabel(item) : QString());
            subtitles.push_back(c.itemSubtitle ? c.itemSubtitle(item) : QString());
            search.push_back(c.itemSearchText ? c.itemSearchText(item) : labels.back());
        }
        m_select = [holder](int i) {
            if (holder->config.onSelected)
                holder->config.onSelected(holder->config.items[std::size_t(i)]);
        };
        m_create = c.onCreate;
        m_createLabel = c.createLabel;
        m_holder = holder;
        setTexts(std::move(labels), std::move(subtitles), std::move(search));
    }

    QLineEdit *lineEdit() const { return m_edit; }
    void setHintText(const QString &hint);
    void setLeadingIcon(const QIcon &icon);

    bool isOpen() const;
    int highlight() const { return m_highlight; }
    const std::vector<SelectMatch> &matches() const { return m_matches; }
    int optionCount() const;
    // The entry texts as listed, the create entry last (for tests and accessibility).
    QStringList shownEntries() const;
    QListView *listView() const { return m_list; }

    void open();
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HolderBase
    {
        virtual ~HolderBase() = default;
    };
    template <class Item> struct Holder final : HolderBase
    {
        SelectFieldConfig<Item> config;
    };
    friend class SelectListModel;
    friend class SelectListDelegate;

    void setTexts(std::vector<QString> labels, std::vector<QString> subtitles,
                  std::vector<QString> search);
    QString query() const;
    void recompute();
    void moveHighlight(int step);
    void choose(int option);
    void placePopup();
    void syncList();

    QLineEdit *m_edit;
    // Lives in the window (so it can overlap what lies below the field); the field deletes it.
    QPointer<QFrame> m_popup;
    QListView *m_list;
    SelectListModel *m_model;
    std::shared_ptr<HolderBase> m_holder;
    std::function<void(int)> m_select;
    std::function<void(const QString &)> m_create;
    std::function<QString(const QString &)> m_createLabel;
    std::vector<QString> m_labels, m_subtitles, m_search;
    std::vector<SelectMatch> m_matches;
    int m_highlight = 0;
};

} // namespace tarsin
