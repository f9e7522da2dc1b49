/*
 * Lists the serial numbers of one item and narrows them while the user types. rebuild() runs at
 * the start and whenever the live value changes, and draws the whole layout anew. refilter() runs
 * at its end and on each change of the search text, and replaces only the rows, so the search
 * field keeps its focus and cursor during typing. m_header, m_search and m_list are null while no
 * serials are drawn.
 */
#include "items/ui/serials_screen.h"

#include "items/item_providers.h"
#include "items/serial_list_filter.h"
#include "items/ui/items_ui_pieces.h"
#include "items/ui/status_badge.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarsin {

namespace {

// The muted tone leaves the switch and shares the final return, which also serves a value outside
// the four cases.
QColor toneColour(SerialStatusTone tone, const QPalette &palette)
{
    const AppTheme &theme = appThemeOf(palette);
    switch (tone) {
    case SerialStatusTone::success:
        return appStatusColorsOf(palette).success;
    case SerialStatusTone::primary:
        return theme.scheme.primary;
    case SerialStatusTone::error:
        return theme.scheme.error;
    case SerialStatusTone::muted:
        break;
    }
    return theme.scheme.onSurfaceVariant;
}

} // namespace

// The live value is held by reference, so it has to outlive this widget.
SerialsScreen::SerialsScreen(ProviderContainer &container, std::int64_t itemId, QWidget *parent)
    : QWidget(parent)
    , m_serials(container.read(itemSerialsProvider(itemId)))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("serialsScreen"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_serials, &LiveValueBase::changed, this, &SerialsScreen::rebuild);
    // A value that is already loaded sends no signal, so the first drawing is made here.
    rebuild();
}

void SerialsScreen::rebuild()
{
    // The text is saved before clearLayout() takes the old field away, and the new field starts
    // with it, so a data change does not reset the search.
    const QString query = m_search ? m_search->text() : QString();
    clearLayout(m_layout);
    // These pointed into the cleared layout. A stale m_list would make refilter() work on a widget
    // that is gone.
    m_header = nullptr;
    m_search = nullptr;
    m_list = nullptr;
    if (m_serials.state() != LiveValueBase::State::Value || !m_serials.value())
        return;
    if (m_serials.value()->empty()) {
        m_layout->addWidget(makeMutedLabel(QStringLiteral("No serials yet \u2014 a purchase will "
                                                          "capture them."),
                                           TextSlot::BodySmall, this,
                                           QStringLiteral("noSerialsYet")));
        return;
    }
    m_header = new QWidget(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(makeLabel(QStringLiteral("Serials"), TextSlot::TitleSmall, m_header));
    header->addStretch();
    // The text is set before the signal is connected, so it triggers no filtering; the call at the
    // end of this method does that once.
    m_search = new QLineEdit(query, m_header);
    m_search->setObjectName(QStringLiteral("serialSearch"));
    m_search->setPlaceholderText(QStringLiteral("Find serial"));
    m_search->addAction(
        appIcon(QStringLiteral("search"), palette().color(QPalette::PlaceholderText)),
        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &SerialsScreen::refilter);
    header->addWidget(m_search);
    m_layout->addWidget(m_header);
    refilter();
}

void SerialsScreen::refilter()
{
    // Leaving the layout does not hide a widget, and deleteLater() waits for the event loop.
    // Hiding and detaching the old rows takes them off the screen at once. After a rebuild m_list
    // is null and there is nothing to remove.
    if (m_list) {
        m_layout->removeWidget(m_list);
        m_list->hide();
        m_list->setParent(nullptr);
        m_list->deleteLater();
    }
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("serialRows"));
    auto *rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(0, 0, 0, 0);
    const QString query = m_search->text();
    // The value is dereferenced without a test: the search field exists only after rebuild() has
    // found a list that is not empty.
    const std::vector<ItemSerial> shown = filterSerials(*m_serials.value(), query);
    // The full list has entries, so an empty result means that the search matched none of them.
    if (shown.empty()) {
        rows->addWidget(makeMutedLabel(noSerialMatchesText(query), TextSlot::BodySmall, m_list,
                                       QStringLiteral("noSerialMatches")));
    } else {
        for (const ItemSerial &serial : shown) {
            auto *row = new QWidget(m_list);
            row->setObjectName(QStringLiteral("serialRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            QLabel *number =
                makeLabel(serial.serialNo, TextSlot::BodyMedium, row, QStringLiteral("serialNo"));
            number->setFont(numericTextStyle(number->font(), palette(), std::nullopt, 600).font);
            line->addWidget(number);
            const SerialStatusBadgeText badge = serialStatusBadge(serial.status);
            auto *status = new StatusBadge(badge.text, toneColour(badge.tone, palette()), row);
            status->setObjectName(QStringLiteral("serialStatusBadge"));
            line->addWidget(status);
            // The stretch takes the spare width and keeps the badge next to its number.
            line->addStretch();
            rows->addWidget(row);
        }
        rows->addWidget(makeDivider(Qt::Horizontal, m_list));
    }
    m_layout->addWidget(m_list);
}

} // namespace tarsin
