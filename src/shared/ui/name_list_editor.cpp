/*
 * Shows an editor for a list of names: an add row on top and a scrolling list below that holds a
 * loading view, an error or the rows. A new name goes from the box through add() to the adding
 * function given at construction, and a failure ends up under the box or in a snack bar. Adding
 * does not touch the list; its content changes when the owner calls showLoading, showFailure or
 * showRows. Rename and delete leave as signals carrying the entry's id. A change of width moves
 * the same add row widgets to other grid cells.
 */
#include "shared/ui/name_list_editor.h"

#include "shared/single_line_text.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QCoro/QCoroFuture>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// Compared with the width of the whole editor: 440 already counts as wide, 439 as narrow.
constexpr int kWideRowWidth = 440;
constexpr int kListMaxHeight = 340;

} // namespace

// The parameters are moved into members first, so the body has to read m_setup and not the emptied
// setup.
NameListEditor::NameListEditor(Setup setup, Adding adding, QWidget *parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
    , m_adding(std::move(adding))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_addRow = new QWidget(this);
    m_addRow->setObjectName(m_setup.addRowName);
    m_addGrid = new QGridLayout(m_addRow);
    m_addGrid->setContentsMargins(0, 0, 0, 0);
    m_addGrid->setHorizontalSpacing(8);
    m_nameColumn = new QWidget(m_addRow);
    auto *nameLayout = new QVBoxLayout(m_nameColumn);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(2);
    m_name = new QLineEdit(m_nameColumn);
    m_name->setObjectName(m_setup.nameBox);
    m_name->setAccessibleName(m_setup.nameLabel);
    if (m_setup.labelAbove)
        nameLayout->addWidget(makeFormField(m_setup.nameLabel, m_name, m_nameColumn));
    else {
        m_name->setPlaceholderText(m_setup.nameLabel);
        nameLayout->addWidget(m_name);
    }
    keepToOneLine(m_name, textLimits::name);
    if (m_setup.capitalisesWords)
        capitaliseWhileTyping(m_name, false);
    m_error = makeLabel(QString(), TextSlot::BodySmall, m_nameColumn, m_setup.nameError);
    m_error->setProperty("role", QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    // A hidden label takes no room in the layout, so the row grows only while there is an error to
    // show.
    m_error->hide();
    nameLayout->addWidget(m_error);
    if (m_setup.addAsIcon) {
        m_add = makeButton(QString(), ButtonVariant::Filled, m_addRow, m_setup.addButton);
        m_add->setIcon(appIcon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
        m_add->setToolTip(QStringLiteral("Add"));
        m_add->setAccessibleName(QStringLiteral("Add"));
    } else {
        m_add =
            makeButton(QStringLiteral("Add"), ButtonVariant::Filled, m_addRow, m_setup.addButton);
    }
    m_add->setAutoDefault(false); // Enter in the name box adds; the box keeps it
    layout->addWidget(m_addRow);
    layout->addSpacing(16);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder follow the width of the scroll area, so that the rows stretch across it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(kListMaxHeight);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *listHolder = new QWidget(m_scroll);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(listHolder);
    layout->addWidget(m_scroll);
    layout->addStretch();

    // textEdited comes from the user's typing and not from clear(), so emptying the box after a
    // successful add does not pass through here.
    connect(m_name, &QLineEdit::textEdited, this, [this] { setError(QString()); });
    featureUi::onEnterIn(m_name, [this] { add(); });
    connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    // The name column and the button get their first grid cells here; until then they are only
    // children of the row.
    arrange();
    showLoading();
}

// Both callers drop the returned task, so a failure of the adding has to be reported in here.
QCoro::Task<> NameListEditor::add()
{
    const QString name = m_name->text().trimmed();
    // The busy test is needed besides the disabled button, because Enter in the box still gets
    // here. A name of blanks only trims to empty and counts as none.
    if (name.isEmpty() || m_busy) {
        if (name.isEmpty() && m_setup.asksForName)
            setError(QStringLiteral("Enter a name."));
        co_return;
    }
    // The editor may be destroyed during the wait. Only locals may be used after it until this
    // pointer has been tested.
    QPointer<NameListEditor> self(this);
    setBusy(true);
    setError(QString());
    const auto added = co_await featureUi::outcomeOf(m_adding.add(name));
    if (!self)
        co_return;
    try {
        // Throws here if the adding failed, which skips the clear, so the rejected name stays in
        // the box to be corrected.
        added.get();
        m_name->clear();
    } catch (const std::exception &error) {
        // The first test that accepts the error decides: an error that both would accept goes
        // under the box. With neither function set, the prefixed snack bar is used.
        if (m_adding.isFieldError && m_adding.isFieldError(error))
            setError(failureMessage(error));
        else if (m_adding.shownAsIs && m_adding.shownAsIs(error))
            showSnack(this, failureMessage(error));
        else
            showSnack(this, m_adding.failurePrefix + failureMessage(error));
    }
    setBusy(false);
}

void NameListEditor::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void NameListEditor::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
}

// The add row becomes the parent and so the owner of the choice. Choices stand in the order of
// these calls.
void NameListEditor::addChoice(QWidget *choice)
{
    choice->setParent(m_addRow);
    m_choices.push_back(choice);
    arrange();
}

void NameListEditor::setAddRowVisible(bool visible)
{
    m_addRow->setVisible(visible);
}

void NameListEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideRowWidth;
    // The grid is laid out again only when the width crosses the limit, not at each step of a
    // resize.
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
}

// Wide: the name box takes the free width, then the choices and the button in one line.
// Narrow, with choices: the name box alone, and under it the choices at the start and the
// button at the end.
void NameListEditor::arrange()
{
    // Both arrangements use different cells, so everything leaves the grid first; removing a
    // widget from a layout does not delete it.
    m_addGrid->removeWidget(m_nameColumn);
    m_addGrid->removeWidget(m_add);
    for (QWidget *choice : m_choices)
        m_addGrid->removeWidget(choice);
    // Stretch belongs to the column and outlives its widgets. With two choices the narrow form
    // stretches column 2, which would still share the free width after a change to wide.
    for (int column = 0; column < m_addGrid->columnCount(); ++column)
        m_addGrid->setColumnStretch(column, 0);

    const int choices = static_cast<int>(m_choices.size());
    // Without choices one line is used at any width. With two, the name is in column 0, the
    // choices in 1 and 2, the button in 3.
    if (m_wide || choices == 0) {
        m_addGrid->setVerticalSpacing(0);
        m_addGrid->addWidget(m_nameColumn, 0, 0, Qt::AlignTop);
        for (int i = 0; i < choices; ++i)
            m_addGrid->addWidget(m_choices[static_cast<std::size_t>(i)], 0, i + 1, Qt::AlignTop);
        m_addGrid->addWidget(m_add, 0, choices + 1, Qt::AlignTop);
        m_addGrid->setColumnStretch(0, 1);
        return;
    }
    m_addGrid->setVerticalSpacing(12);
    // With two choices the name spans four columns; below it the choices take 0 and 1, the empty
    // column 2 stretches, and the button sits in 3.
    m_addGrid->addWidget(m_nameColumn, 0, 0, 1, choices + 2);
    for (int i = 0; i < choices; ++i)
        m_addGrid->addWidget(m_choices[static_cast<std::size_t>(i)], 1, i, Qt::AlignLeft);
    m_addGrid->addWidget(m_add, 1, choices + 1, Qt::AlignRight);
    m_addGrid->setColumnStretch(choices, 1);
}

void NameListEditor::showLoading()
{
    clearLayout(m_list);
    QWidget *holder = m_scroll->widget();
    auto *padded = new QWidget(holder);
    auto *layout = new QVBoxLayout(padded);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(asyncLoadingView(padded));
    m_list->addWidget(padded);
    // The content has changed the size the scroll area asks for, so the outer layout is told to
    // ask again.
    m_scroll->updateGeometry();
}

void NameListEditor::showFailure(const QString &errorText)
{
    clearLayout(m_list);
    m_list->addWidget(asyncErrorView(errorText, m_scroll->widget()));
    m_scroll->updateGeometry();
}

// Rebuilds the whole list at each call, so pointers to earlier row widgets must not be kept across
// it.
void NameListEditor::showRows(const std::vector<Row> &rows)
{
    clearLayout(m_list);
    QWidget *holder = m_scroll->widget();
    if (rows.empty()) {
        QLabel *empty =
            makeMutedLabel(m_setup.emptyText, TextSlot::BodyMedium, holder, m_setup.emptyLabel);
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 24, 0, 24);
        m_list->addWidget(empty);
        m_scroll->updateGeometry();
        return;
    }
    bool first = true;
    for (const Row &entry : rows) {
        // The divider goes before each row but the first: three rows get two dividers.
        if (!first)
            m_list->addWidget(makeDivider(Qt::Horizontal, holder));
        first = false;
        auto *row = new QWidget(holder);
        row->setObjectName(m_setup.rowNameTakesId ? m_setup.rowName + QString::number(entry.id)
                                                  : m_setup.rowName);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(makeLabel(entry.title, TextSlot::BodyLarge, row, m_setup.titleName));
        if (!entry.subtitle.isEmpty())
            text->addWidget(makeMutedLabel(entry.subtitle, TextSlot::BodySmall, row));
        line->addLayout(text);
        line->addStretch(1);
        QToolButton *rename = featureUi::makeRowIconButton(
            QStringLiteral("edit"), QStringLiteral("Rename"), row, m_setup.renameButton);
        QToolButton *remove = featureUi::makeRowIconButton(
            QStringLiteral("delete"), QStringLiteral("Delete"), row, m_setup.deleteButton);
        line->addWidget(rename);
        line->addWidget(remove);
        // Copied because the click comes later, when the caller's vector that entry refers to may
        // be gone.
        const std::int64_t id = entry.id;
        connect(rename, &QToolButton::clicked, this, [this, id] { emit renameRequested(id); });
        connect(remove, &QToolButton::clicked, this, [this, id] { emit deleteRequested(id); });
        // Runs once the row is complete, so the hook can still alter its buttons or add to its
        // line.
        if (m_decorate)
            m_decorate(entry, RowWidgets{row, line, rename, remove});
        m_list->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    m_list->addStretch();
    m_scroll->updateGeometry();
}

} // namespace tarsin
