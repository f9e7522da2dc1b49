/*
 * Draws the dashboard's figure cards, arranges them in one, two or four columns, and frames other
 * content under a titled header. setFigure() fills a card, then colours its icons and sizes its
 * figure; a palette change repeats the colouring, while showing or resizing repeats the sizing.
 * The grid works out its columns from its own width and moves the cards only when their number
 * changes. The free functions make labels that give way in width and the picture with text for an
 * empty list.
 */
#include "app/ui/dashboard_cards.h"

#include "shared/numeric_text_style.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/ui_helpers.h"
#include "shared/ui/yielding_label.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

namespace {

constexpr int kGapDashboardCards = 16;
// The full size of a figure in pixels, from which fitValue() shrinks.
constexpr int kValueSize = 26;

QPixmap iconPixmap(const QString &name, const QColor &colour, int size)
{
    return appIcon(name, colour).pixmap(QSize(size, size));
}

} // namespace

KpiCard::KpiCard(const QString &key, QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_label(
          makeOneLineLabel(QString(), TextSlot::LabelLarge, this, key + QStringLiteral("Label")))
    , m_chevron(new QLabel(this))
    , m_value(makeLabel(QString(), TextSlot::HeadlineMedium, this, key + QStringLiteral("Value")))
    , m_caption(makeOneLineLabel(QString(), TextSlot::BodySmall, this,
                                 key + QStringLiteral("Caption"), true))
{
    // The key prefixes the object names of the card and its texts: "sales" gives "salesCard" and
    // "salesValue".
    setObjectName(key + QStringLiteral("Card"));
    setProperty("card", true);
    // Repaints the card as the pointer enters and leaves; without it the ink in paintEvent() could
    // appear or vanish late.
    setAttribute(Qt::WA_Hover);
    // The width hint is ignored, so the grid's equal stretches decide the width and a long text
    // cannot widen its column.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_icon->setFixedSize(20, 20);
    top->addWidget(m_icon);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_label, 1);
    m_chevron->setFixedSize(18, 18);
    top->addWidget(m_chevron);
    column->addLayout(top);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Holds the line at 34 or more, so a figure in a shrunken font does not pull the caption up.
    m_value->setMinimumHeight(34);
    column->addWidget(m_value);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_caption);
}

void KpiCard::setFigure(const QString &label, const QString &value, const QString &caption,
                        const QString &icon, TextTone tone, bool isTappable)
{
    m_label->setText(label);
    m_value->setText(value);
    m_caption->setText(caption);
    // The icon name and tone are stored before refreshColours(), and the text is set before
    // fitValue(), because both work from what the card holds.
    m_iconName = icon;
    m_tone = tone;
    m_isTappable = isTappable;
    m_chevron->setVisible(isTappable);
    setCursor(isTappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    refreshColours();
    fitValue();
}

std::optional<QColor> KpiCard::accent() const
{
    // Empty for a tone without a colour of its own; the icon then takes the muted colour of the
    // scheme.
    return toneColour(appThemeOf(palette()), m_tone);
}

QString KpiCard::valueText() const
{
    return m_value->text();
}

QString KpiCard::captionText() const
{
    return m_caption->text();
}

void KpiCard::refreshColours()
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    const QColor iconColour = accent().value_or(scheme.onSurfaceVariant);
    // Sums up all that the two pixmaps depend on. New figures with the same icon and colours leave
    // this text unchanged, so the pixmaps are not drawn again; the tone is applied before that
    // test and so reaches the figure either way.
    QString look = m_iconName + QLatin1Char(' ') + iconColour.name(QColor::HexArgb) +
                   QLatin1Char(' ') + scheme.onSurfaceVariant.name(QColor::HexArgb);
    // The figure's colour follows the theme through the application's sheet by itself.
    setTextTone(m_value, m_tone);
    if (look == m_drawnLook)
        return;
    m_drawnLook = std::move(look);
    m_icon->setPixmap(iconPixmap(m_iconName, iconColour, 20));
    m_chevron->setPixmap(iconPixmap(QStringLiteral("chevronRight"), scheme.onSurfaceVariant, 18));
}

// The figure keeps its size until it would not fit the card, then shrinks to fit. Only once
// shown: before, the card passes through the widths of a layout still settling, and each of
// those sizes would load a face of its own.
void KpiCard::fitValue()
{
    if (!isVisible())
        return;
    // Starts from the full size each time, not from the current font, so a shrunken figure grows
    // back when the card widens.
    QFont font =
        numericTextStyle(m_value->font(), m_value->palette(), std::nullopt, 700, kValueSize).font;
    // 32 is the sum of the 16 px side margins of the card's column. The lower bound keeps a card
    // with no width from giving zero or less.
    const int room = qMax(1, contentsRect().width() - 32);
    const int wide = QFontMetrics(font).horizontalAdvance(m_value->text());
    // A figure 260 wide in a room of 200 gets 26 * 200 / 260 = 20 px. Below 8 px it shrinks no
    // further, even if it does not fit.
    if (wide > room)
        font.setPixelSize(qMax(8, kValueSize * room / wide));
    m_value->setFont(font);
}

void KpiCard::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The pixmaps carry the old theme's colours until they are drawn again.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void KpiCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitValue();
}

void KpiCard::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The first call that gets past the visibility test, as earlier ones from setFigure() or a
    // resize return at once.
    fitValue();
}

void KpiCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the card and released outside does not count as a click.
    if (m_isTappable && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked();
}

void KpiCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_isTappable || !underMouse())
        return;
    // The ink of a card that can be opened.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = appThemeOf(palette()).scheme.onSurface;
    ink.setAlphaF(0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // Drawn over the frame but beneath the labels, which paint after their parent. The inset
    // leaves the outermost pixel on each side without ink.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

KpiGrid::KpiGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("kpiGrid"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGapDashboardCards);
}

int KpiGrid::columnsForWidth(int width)
{
    // 860 gives four columns, 859 two and 519 one. Three is left out, so a set of four cards does
    // not leave one alone in its row.
    return width >= 860 ? 4 : width >= 520 ? 2 : 1;
}

void KpiGrid::setCards(std::vector<KpiCard *> cards)
{
    m_cards = std::move(cards);
    // No width gives 0 columns, so place() cannot take its early return and lays out the new cards
    // even when the column count stays the same.
    m_columns = 0;
    place(columnsForWidth(width()));
}

void KpiGrid::place(int columns)
{
    // Most resizes keep the count, and the layout then widens the cards by itself.
    if (columns == m_columns)
        return;
    // This takes the card out of the layout only; the widget lives on and is added again below.
    for (KpiCard *card : m_cards)
        m_grid->removeWidget(card);
    // Runs over all four possible columns, so that after a change from 4 to 2 the unused ones keep
    // no share of the width.
    for (int c = 0; c < 4; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    // With four columns, card 5 (counted from 0) goes to row 1, column 1. `columns` must be at
    // least 1, which columnsForWidth() ensures.
    for (std::size_t i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], int(i) / columns, int(i) % columns);
    m_columns = columns;
}

void KpiGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(columnsForWidth(width()));
}

DashboardSectionCard::DashboardSectionCard(const QString &key, const QString &title,
                                           QWidget *parent)
    : QFrame(parent)
    , m_count(makeMutedLabel(QString(), TextSlot::TitleSmall, this, key + QStringLiteral("Count")))
    , m_viewAll(makeButton(QStringLiteral("View all"), ButtonVariant::Plain, this,
                           key + QStringLiteral("ViewAll")))
    , m_body(new QVBoxLayout)
{
    setObjectName(key + QStringLiteral("Card"));
    setProperty("card", true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 8, 8, 8);
    header->setSpacing(8);
    header->addWidget(makeLabel(title, TextSlot::TitleMedium, this, key + QStringLiteral("Title")));
    header->addWidget(m_count);
    header->addStretch(1);
    header->addWidget(m_viewAll);
    column->addLayout(header);
    column->addWidget(makeDivider(Qt::Horizontal, this));
    m_body->setContentsMargins(0, 4, 0, 0);
    m_body->setSpacing(0);
    column->addLayout(m_body);
    // In a card taller than its content, the spare height goes below the body and the header stays
    // at the top.
    column->addStretch(1);
    m_count->hide();
}

void DashboardSectionCard::setCount(int count)
{
    m_count->setText(QString::number(count));
    // Zero and negative counts hide the label instead of showing a figure.
    m_count->setVisible(count >= 1);
}

QLabel *makeOneLineLabel(const QString &text, TextSlot slot, QWidget *parent,
                         const QString &objectName, bool isMuted)
{
    auto *label = new YieldingLabel(text, parent);
    label->setFont(appFont(slot));
    label->setObjectName(objectName);
    // The text's width does not count in the layout, so a long one cannot widen its row; give the
    // label a stretch or it may get no room.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (isMuted)
        label->setProperty("role", QStringLiteral("muted"));
    return label;
}

QWidget *makeDashboardEmptyState(const QString &icon, const QString &text, QWidget *parent,
                                 const QString &objectName)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(8);
    auto *picture = new QLabel(box);
    picture->setAlignment(Qt::AlignCenter);
    // `parent` must not be null, as the icon's colour comes from its palette.
    picture->setPixmap(iconPixmap(icon, appThemeOf(parent->palette()).scheme.onSurfaceVariant, 32));
    column->addWidget(picture);
    QLabel *label =
        makeMutedLabel(text, TextSlot::BodyMedium, box, objectName + QStringLiteral("Text"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    return box;
}

} // namespace tarsin
