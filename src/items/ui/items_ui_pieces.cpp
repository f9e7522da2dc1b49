#include "items/ui/items_ui_pieces.h"

#include "safety/closed_financial_year_exception.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tarsin {

NewNameRow makeNewNameRow(const QString &label, const QString &fieldObjectName, QWidget *parent)
{
    NewNameRow row{};
    row.widget = new QWidget(parent);
    auto *line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    column->addWidget(makeLabel(label, TextSlot::LabelMedium, row.widget));
    row.field = new QLineEdit(row.widget);
    row.field->setObjectName(fieldObjectName);
    row.field->setAccessibleName(label);
    column->addWidget(row.field);
    row.error = makeLabel(QString(), TextSlot::BodySmall, row.widget, fieldObjectName + u"Error");
    row.error->setStyleSheet(QStringLiteral("color: ") +
                             cssColor(appThemeOf(parent->palette()).scheme.error));
    row.error->setWordWrap(true);
    row.error->hide();
    column->addWidget(row.error);
    line->addLayout(column, 1);
    row.add = makeButton(QStringLiteral("Add"), ButtonVariant::Filled, row.widget,
                         fieldObjectName + u"Add");
    row.add->setAutoDefault(false);
    line->addWidget(row.add, 0, Qt::AlignTop);
    return row;
}

NamedRows::NamedRows(QWidget *parent)
    : m_scroll(new QScrollArea(parent))
    , m_inner(new QWidget(m_scroll))
    , m_rows(new QVBoxLayout(m_inner))
{
    m_scroll->setObjectName(QStringLiteral("namedRows"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setMaximumHeight(340);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_scroll->setWidget(m_inner);
}

NamedRow NamedRows::add(const QString &name)
{
    if (m_rows->count() > 0)
        m_rows->addWidget(makeDivider(Qt::Horizontal, m_inner));
    NamedRow row{};
    row.row = new QWidget(m_inner);
    row.row->setObjectName(QStringLiteral("namedRow"));
    row.line = new QHBoxLayout(row.row);
    row.line->setContentsMargins(0, 4, 0, 4);
    QLabel *label = makeLabel(name, TextSlot::BodyMedium, row.row, QStringLiteral("rowName"));
    row.line->addWidget(label);
    row.line->addStretch(1);
    const QColor iconColour = m_inner->palette().color(QPalette::WindowText);
    row.rename = new QToolButton(row.row);
    row.rename->setObjectName(QStringLiteral("renameRow"));
    row.rename->setToolTip(QStringLiteral("Rename"));
    row.rename->setIcon(appIcon(QStringLiteral("edit"), iconColour));
    row.line->addWidget(row.rename);
    row.remove = new QToolButton(row.row);
    row.remove->setObjectName(QStringLiteral("deleteRow"));
    row.remove->setToolTip(QStringLiteral("Delete"));
    row.remove->setIcon(appIcon(QStringLiteral("delete"), iconColour));
    row.line->addWidget(row.remove);
    m_rows->addWidget(row.row);
    return row;
}

QWidget *NamedRows::widget() const
{
    m_rows->addStretch();
    return m_scroll;
}

QLabel *centredMutedText(const QString &text, QWidget *parent, const QString &objectName)
{
    QLabel *label = makeMutedLabel(text, TextSlot::BodyMedium, parent, objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void showStockChangeFailure(QWidget *anyWidget, const std::exception &error, const QString &lead)
{
    if (const auto *closed = dynamic_cast<const ClosedFinancialYearException *>(&error))
        showFyClosedSnack(anyWidget, *closed);
    else
        showSnack(anyWidget, lead + failureMessage(error));
}

namespace {

QIcon drawnIcon(const QColor &colour, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    return QIcon(pixmap);
}

} // namespace

QIcon minusIcon(const QColor &colour)
{
    return drawnIcon(colour, [](QPainter &p) { p.drawLine(10, 24, 38, 24); });
}

QIcon calendarIcon(const QColor &colour)
{
    return drawnIcon(colour, [](QPainter &p) {
        p.drawRoundedRect(QRectF(8, 11, 32, 29), 3, 3);
        p.drawLine(8, 19, 40, 19);
        p.drawLine(16, 6, 16, 13);
        p.drawLine(32, 6, 32, 13);
    });
}

void setButtonBusy(QPushButton *button, bool busy, const QString &text)
{
    auto *spinner = button->findChild<BusyIndicator *>(QStringLiteral("buttonSpinner"));
    if (busy && !spinner) {
        spinner = new BusyIndicator(16, button);
        spinner->setObjectName(QStringLiteral("buttonSpinner"));
        auto *layout = new QHBoxLayout(button);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    }
    if (spinner)
        spinner->setVisible(busy);
    button->setText(busy ? QString() : text);
    button->setEnabled(!busy);
}

} // namespace tarsin
