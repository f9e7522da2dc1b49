/*
 * Lets the user pick the invoice theme from a box and the accent colour from a row of swatches,
 * and saves each pick straight away. Both kinds of pick go through saveInvoiceStyle, which updates
 * the members, brings the widgets into line and then writes theme and accent together. The
 * swatches are custom-painted buttons that hold no choice of their own: syncSwatches tells each
 * one whether it is selected. A pick made while a write is pending is ignored.
 */
#include "settings/ui/settings_invoice_style_section.h"

#include "company/company_providers.h"
#include "settings/settings_profile_write.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace tarsin {

AccentColourChoice::AccentColourChoice(std::optional<QString> colour, const QString &label,
                                       QWidget *parent, const QString &objectName)
    : QAbstractButton(parent)
    , m_colour(std::move(colour))
{
    setObjectName(objectName);
    // The swatch paints no words, so the tooltip is what shows the user its name.
    setToolTip(label);
    setText(label);
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
}

void AccentColourChoice::setSelected(bool selected)
{
    m_selected = selected;
    // Schedules a repaint, since paintEvent draws the selection from m_selected.
    update();
}

void AccentColourChoice::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = m_selected ? 2.5 : 1.0;
    // A pen is centred on its path, so the box is inset by half the border to keep the line from
    // being clipped. Selected, 2.5 gives an inset of 1.25 and a box 29.5 wide in the 32 button;
    // unselected, 1.0 leaves 31.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    QColor fill = m_colour ? QColor(*m_colour) : scheme.surfaceContainerHighest;
    // Forces the fill to be opaque, so the card behind does not tint the colour shown.
    fill.setAlpha(255);
    painter.fillPath(path, fill);
    painter.setPen(QPen(m_selected ? scheme.primary : scheme.outlineVariant, border));
    painter.drawPath(path);
    const QRect centre((width() - 16) / 2, (height() - 16) / 2, 16, 16);
    // The default swatch keeps this sign even when selected, and then only the thicker
    // primary-coloured border marks it. The tick is for swatches with a colour.
    if (!m_colour) {
        // A crossed-out drop: no colour of its own.
        painter.setPen(QPen(scheme.onSurfaceVariant, 1.5));
        painter.drawEllipse(centre.adjusted(2, 2, -2, -2));
        painter.drawLine(centre.topRight(), centre.bottomLeft());
    } else if (m_selected) {
        painter.setPen(QPen(Qt::white, 2));
        // In a 32 by 32 button the centre square runs from 8 to 23, so the tick goes from (10, 15)
        // down to (14.5, 20) and up to (22, 11).
        painter.drawPolyline(QPolygonF({QPointF(centre.left() + 2, centre.center().y()),
                                        QPointF(centre.left() + 6.5, centre.bottom() - 3),
                                        QPointF(centre.right() - 1, centre.top() + 3)}));
    }
}

InvoiceStyleSection::InvoiceStyleSection(ProviderContainer &container,
                                         const CompanyProfileData &row, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Invoice style"),
                          QStringLiteral("Theme and accent colour for A4/A5 invoices. Classic is "
                                         "the standard layout; Modern adds a banded accent "
                                         "header; Minimal is airy & light. Override per invoice "
                                         "in the preview."),
                          parent, QStringLiteral("invoiceStyleSection"))
    , m_container(container)
    , m_theme(invoiceThemeFromCode(row.invoiceTheme))
    , m_accent(row.invoiceAccentColor)
{
    m_themeBox = new QComboBox(this);
    m_themeBox->setObjectName(QStringLiteral("invoiceThemeBox"));
    for (const InvoiceThemeChoice &c : invoiceThemeChoices())
        m_themeBox->addItem(c.label, int(c.theme));
    m_themeBox->setCurrentIndex(m_themeBox->findData(int(m_theme)));
    // Only a choice by the user fires activated, so the setCurrentIndex call in saveInvoiceStyle
    // does not start another save.
    connect(m_themeBox, &QComboBox::activated, this, [this](int index) {
        saveInvoiceStyle(InvoiceTheme(m_themeBox->itemData(index).toInt()), std::nullopt, false);
    });
    body()->addWidget(m_themeBox);
    body()->addSpacing(4);
    body()->addWidget(makeLabel(QStringLiteral("Accent colour"), TextSlot::LabelMedium, this));

    auto *swatches = new QWidget(this);
    auto *line = new QHBoxLayout(swatches);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *none = new AccentColourChoice(std::nullopt, QStringLiteral("Theme default"), swatches,
                                        QStringLiteral("accent_default"));
    // An empty accent means "leave it as it is", so going back to the theme's own colour needs the
    // separate clear flag.
    connect(none, &QAbstractButton::clicked, this,
            [this] { saveInvoiceStyle(std::nullopt, std::nullopt, true); });
    m_swatches.append(none);
    line->addWidget(none);
    for (const InvoiceAccentColour &c : invoiceAccentPalette()) {
        auto *swatch = new AccentColourChoice(c.colour, c.label, swatches,
                                              QStringLiteral("accent_") + c.value);
        // The colour is copied into the lambda, because the loop variable is gone by the time of a
        // click.
        connect(swatch, &QAbstractButton::clicked, this,
                [this, colour = c.colour] { saveInvoiceStyle(std::nullopt, colour, false); });
        m_swatches.append(swatch);
        line->addWidget(swatch);
    }
    line->addStretch();
    body()->addWidget(swatches);
    syncSwatches();
}

void InvoiceStyleSection::syncSwatches()
{
    const std::optional<int> selected = selectedAccentIndex(m_accent);
    // The default swatch sits at 0, so palette entry n is at n + 1: a selected index of 2 marks
    // m_swatches[3], and -1 marks the default. With no index, every swatch is cleared.
    for (int i = 0; i < m_swatches.size(); ++i)
        m_swatches[i]->setSelected(selected && *selected == i - 1);
}

// Only the box is disabled. The swatches still take clicks, which end at the m_saving test in
// saveInvoiceStyle.
void InvoiceStyleSection::setSaving(bool saving)
{
    m_saving = saving;
    m_themeBox->setEnabled(!saving);
}

QCoro::Task<> InvoiceStyleSection::saveInvoiceStyle(std::optional<InvoiceTheme> theme,
                                                    std::optional<QString> accent, bool clearAccent)
{
    if (m_saving)
        co_return;
    // The members change before the write, so the new pick shows at once. The part not passed
    // keeps its value and is written along with the other.
    if (theme)
        m_theme = *theme;
    // Clearing wins if an accent is passed as well.
    if (clearAccent)
        m_accent.reset();
    else if (accent)
        m_accent = accent;
    // Needed for callers other than the box, whose own index has already moved when the user picks
    // from it.
    m_themeBox->setCurrentIndex(m_themeBox->findData(int(m_theme)));
    syncSwatches();
    setSaving(true);
    // The card can be destroyed during the write, so this is tested before any member is used
    // again.
    QPointer<InvoiceStyleSection> self(this);
    const std::optional<QString> failure =
        co_await awaitProfileWrite(m_container.read(companyRepositoryProvider)
                                       .setInvoiceStyle(invoiceThemeCode(m_theme), m_accent));
    if (!self)
        co_return;
    setSaving(false);
    showSnack(this, failure.value_or(QStringLiteral("Invoice style saved.")));
}

} // namespace tarsin
