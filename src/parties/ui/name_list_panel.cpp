/*
 * Lays out a name entry row above a scrolling list and turns clicks into signals, leaving the data
 * to the owner. Enter or the button emits addRequested(); the owner then calls startAdd(), which
 * checks the text and sets the busy flag. Nothing here clears that flag, so the owner must call
 * setBusy(false) when the add ends, whether it worked or not. The list part shows one state at a
 * time: showLoading(), showFailure() and showRows() each clear it before filling it.
 */
#include "parties/ui/name_list_panel.h"

#include "shared/ui/dialog_helpers.h"
#include "shared/ui/async_views.h"
#include "shared/ui/ui_helpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// The add row is wide from exactly 440 pixels; at 439 it stacks, if there are choices.
constexpr int kWideRowWidth = 440;
constexpr int kListMaxHeight = 340;

} // namespace

NameListPanel::NameListPanel(Setup setup, QWidget *parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_addRow = new QWidget(this);
    m_addGrid = new QGridLayout(m_addRow);
    m_addGrid->setContentsMargins(0, 0, 0, 0);
    m_addGrid->setHorizontalSpacing(8);
    m_nameColumn = new QWidget(m_addRow);
    auto *nameLayout = new QVBoxLayout(m_nameColumn);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->setSpacing(2);
    m_name = new QLineEdit(m_nameColumn);
    m_name->setObjectName(m_setup.nameBox);
    m_name->setPlaceholderText(m_setup.nameLabel);
    m_name->setAccessibleName(m_setup.nameLabel);
    capitaliseWhileTyping(m_name, false);
    m_error = makeLabel(QString(), TextSlot::BodySmall, m_nameColumn, m_setup.nameError);
    m_error->setProperty("role", QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    m_error->hide();
    nameLayout->addWidget(m_name);
    nameLayout->addWidget(m_error);
    m_add = makeButton(QStringLiteral("Add"), ButtonVariant::Filled, m_addRow, m_setup.addButton);
    layout->addWidget(m_addRow);
    // This gap belongs to the outer layout, not to the add row, so it stays when
    // setAddRowVisible(false) hides the row.
    layout->addSpacing(16);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the holder follow the width of the scroll area, so rows fill it and long texts wrap.
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(kListMaxHeight);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *listHolder = new QWidget(m_scroll);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_scroll->setWidget(listHolder);
    layout->addWidget(m_scroll);
    // Takes the spare height, which keeps the add row and a short list at the top.
    layout->addStretch();

    // textEdited fires for typing only, not for clear() or setText(), so clearName() leaves a
    // shown error in place.
    connect(m_name, &QLineEdit::textEdited, this, [this] { setError(QString()); });
    // Enter still gets through while the button is disabled, which is why startAdd() tests m_busy
    // itself.
    connect(m_name, &QLineEdit::returnPressed, this, &NameListPanel::addRequested);
    connect(m_add, &QPushButton::clicked, this, &NameListPanel::addRequested);
    // Needs the name column and the button to exist: this call is what first puts them in the
    // grid.
    arrange();
    showLoading();
}

QString NameListPanel::typedName() const
{
    return m_name->text().trimmed();
}

std::optional<QString> NameListPanel::startAdd()
{
    const QString name = typedName();
    // A second Enter during a running add returns nothing and shows no message; only an empty or
    // all-space name gets the text.
    if (name.isEmpty() || m_busy) {
        setError(name.isEmpty() ? QStringLiteral("Enter a name.") : QString());
        return std::nullopt;
    }
    setBusy(true);
    setError(QString());
    return name;
}

void NameListPanel::clearName()
{
    m_name->clear();
}

void NameListPanel::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void NameListPanel::setBusy(bool busy)
{
    m_busy = busy;
    m_add->setEnabled(!busy);
}

void NameListPanel::addChoice(QWidget *choice)
{
    choice->setParent(m_addRow);
    m_choices.push_back(choice);
    arrange();
}

void NameListPanel::setAddRowVisible(bool visible)
{
    m_addRow->setVisible(visible);
}

void NameListPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideRowWidth;
    // Rebuilds the grid only when the limit is crossed: 500 to 460 changes nothing, 460 to 430
    // does.
    if (wide != m_wide) {
        m_wide = wide;
        arrange();
    }
}

// Wide: the name box takes the free width, then the choices and the button in one line.
// Narrow, with choices: the name box alone, and under it the choices at the start and the
// button at the end.
void NameListPanel::arrange()
{
    // removeWidget() drops only the grid's hold on a widget; it stays a living child of the row
    // and can be placed again.
    m_addGrid->removeWidget(m_nameColumn);
    m_addGrid->removeWidget(m_add);
    for (QWidget *choice : m_choices)
        m_addGrid->removeWidget(choice);
    // Stretch set by the last arrangement outlives the widgets, so without this reset two columns
    // could share the free width.
    for (int column = 0; column < m_addGrid->columnCount(); ++column)
        m_addGrid->setColumnStretch(column, 0);

    const int choices = static_cast<int>(m_choices.size());
    if (m_wide || choices == 0) {
        m_addGrid->setVerticalSpacing(0);
        // Top alignment keeps the choices and button level with the name box when the error line
        // makes its column taller.
        m_addGrid->addWidget(m_nameColumn, 0, 0, Qt::AlignTop);
        for (int i = 0; i < choices; ++i)
            m_addGrid->addWidget(m_choices[static_cast<std::size_t>(i)], 0, i + 1, Qt::AlignTop);
        m_addGrid->addWidget(m_add, 0, choices + 1, Qt::AlignTop);
        m_addGrid->setColumnStretch(0, 1);
        return;
    }
    m_addGrid->setVerticalSpacing(12);
    // With two choices the name spans columns 0 to 3, the choices take 0 and 1, the button 3, and
    // the empty column 2 stretches to push them apart.
    m_addGrid->addWidget(m_nameColumn, 0, 0, 1, choices + 2);
    for (int i = 0; i < choices; ++i)
        m_addGrid->addWidget(m_choices[static_cast<std::size_t>(i)], 1, i, Qt::AlignLeft);
    m_addGrid->addWidget(m_add, 1, choices + 1, Qt::AlignRight);
    m_addGrid->setColumnStretch(choices, 1);
}

void NameListPanel::clearList()
{
    clearLayout(m_list);
}

void NameListPanel::showLoading()
{
    clearList();
    QWidget *holder = m_scroll->widget();
    auto *padded = new QWidget(holder);
    auto *layout = new QVBoxLayout(padded);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(asyncLoadingView(padded));
    m_list->addWidget(padded);
    // Asks the outer layout to measure the scroll area again, as its preferred height depends on
    // the content.
    m_scroll->updateGeometry();
}

void NameListPanel::showFailure(const QString &errorText)
{
    clearList();
    m_list->addWidget(asyncErrorView(errorText, m_scroll->widget()));
    m_scroll->updateGeometry();
}

void NameListPanel::showRows(const std::vector<Row> &rows)
{
    clearList();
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
        // Dividers go between rows only: three rows get two.
        if (!first)
            m_list->addWidget(makeDivider(Qt::Horizontal, holder));
        first = false;
        auto *row = new QWidget(holder);
        row->setObjectName(m_setup.rowPrefix + QString::number(entry.id));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 6, 0, 6);
        auto *text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(makeLabel(entry.title, TextSlot::BodyLarge, row));
        if (!entry.subtitle.isEmpty())
            text->addWidget(makeMutedLabel(entry.subtitle, TextSlot::BodySmall, row));
        rowLayout->addLayout(text, 1);
        QToolButton *rename = featureUi::makeRowIconButton(
            QStringLiteral("edit"), QStringLiteral("Rename"), row, m_setup.renameButton);
        QToolButton *remove = featureUi::makeRowIconButton(
            QStringLiteral("delete"), QStringLiteral("Delete"), row, m_setup.deleteButton);
        rowLayout->addWidget(rename);
        rowLayout->addWidget(remove);
        // The click comes long after this loop, when the caller's rows may be gone, so the
        // handlers keep a copy of the id.
        const std::int64_t id = entry.id;
        connect(rename, &QToolButton::clicked, this, [this, id] { emit renameRequested(id); });
        connect(remove, &QToolButton::clicked, this, [this, id] { emit deleteRequested(id); });
        m_list->addWidget(row);
    }
    m_scroll->updateGeometry();
}

} // namespace tarsin
