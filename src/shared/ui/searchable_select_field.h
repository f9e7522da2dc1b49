#pragma once

#include "shared/select_options.h"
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
    std::function<QString(const QString &)> noMatchNotice;
};

// What a field does with a choice; the options come separately.
template <class Item> struct SelectFieldActions
{
    std::function<void(const Item &)> onSelected;
    std::function<void(const QString &)> onCreate;
    std::function<QString(const QString &)> createLabel;
    // A text that matches nothing and gives a notice here (a scanned code) is not created by a
    // blind Enter: the list shows the notice and the create entry waits for an arrow or a click.
    std::function<QString(const QString &)> noMatchNotice;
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
        auto items = std::make_shared<const std::vector<Item>>(std::move(config.items));
        configure(makeSelectFieldOptions(std::move(items), config.itemLabel, config.itemSubtitle,
                                         config.itemSearchText),
                  SelectFieldActions<Item>{std::move(config.onSelected), std::move(config.onCreate),
                                           std::move(config.createLabel),
                                           std::move(config.noMatchNotice)});
    }
    // Options shared with other fields; only a reference is kept.
    template <class Item>
    void configure(std::shared_ptr<const SelectFieldOptions<Item>> options,
                   SelectFieldActions<Item> actions)
    {
        m_select = [options, onSelected = std::move(actions.onSelected)](int i) {
            if (onSelected)
                onSelected((*options->items)[std::size_t(i)]);
        };
        m_create = std::move(actions.onCreate);
        m_createLabel = std::move(actions.createLabel);
        m_noMatchNotice = std::move(actions.noMatchNotice);
        setTexts(Texts{&options->labels, &options->subtitles, &options->search}, options);
    }

    QLineEdit *lineEdit() const { return m_edit; }
    void setHintText(const QString &hint);
    void setLeadingIcon(const QIcon &icon);

    bool isOpen() const;
    int highlight() const { return m_highlight; }
    const std::vector<SelectMatch> &matches() const { return m_matches; }
    int optionCount() const;
    // How many items the field chooses from.
    int itemCount() const { return int(m_texts.labels->size()); }
    // The entry texts as listed, the create entry last (for tests and accessibility).
    QStringList shownEntries() const;
    QListView *listView() const { return m_list; }

    void open();
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The option texts in use, owned by the options that `m_options` keeps alive.
    struct Texts
    {
        const std::vector<QString> *labels = nullptr;
        const std::vector<QString> *subtitles = nullptr;
        const std::vector<QString> *search = nullptr;
    };
    friend class SelectListModel;
    friend class SelectListDelegate;

    void setTexts(Texts texts, std::shared_ptr<const void> owner);
    void ensurePopup();
    QString query() const;
    // A field told what to do with a new text lists the entry that creates it after the matches.
    bool offersCreate() const;
    void recompute();
    QString noMatchNotice() const;
    void moveHighlight(int step);
    void choose(int option);
    void placePopup();
    void syncList();

    QLineEdit *m_edit;
    // Made when the list first opens, so a screen of many fields stays light. Lives in the
    // window (so it can overlap what lies below the field); the field deletes it.
    QPointer<QFrame> m_popup;
    QListView *m_list = nullptr;
    SelectListModel *m_model = nullptr;
    std::shared_ptr<const void> m_options;
    std::function<void(int)> m_select;
    std::function<void(const QString &)> m_create;
    std::function<QString(const QString &)> m_createLabel;
    std::function<QString(const QString &)> m_noMatchNotice;
    Texts m_texts;
    std::vector<SelectMatch> m_matches;
    int m_highlight = 0;
};

} // namespace tarsin
