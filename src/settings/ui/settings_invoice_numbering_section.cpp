/*
 * Shows, without letting the user edit anything, how the next sales invoice on this device will be
 * numbered. The constructor fixes the prefix, the financial year label and the device series, and
 * fills in the rows and notes that depend only on them. The issued count, the next number and the
 * pace warning depend on the last number used, so sync writes them, once at the end of
 * construction and again whenever the provider reports a change.
 */
#include "settings/ui/settings_invoice_numbering_section.h"

#include "settings/settings_invoice_numbering.h"
#include "shared/clock.h"
#include "shared/financial_year.h"
#include "shared/numeric_text_style.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/ui_helpers.h"

#include <QGridLayout>
#include <QLabel>

namespace tarsin {

// The year label is worked out from the current time here and not again, so every row and the
// provider key speak of the same year for the life of the card.
InvoiceNumberingSection::InvoiceNumberingSection(ProviderContainer &container,
                                                 const CompanyProfileData &row, QWidget *parent)
    : SettingsSectionCard(QStringLiteral("Invoice numbering"), QString(), parent,
                          QStringLiteral("invoiceNumberingSection"))
    , m_container(container)
    , m_prefix(row.invoicePrefix)
    , m_fyLabel(fyLabelForMillis(nowUtcMillis()))
    , m_series(row.deviceSeries)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(0, 160);
    grid->setColumnStretch(1, 1);
    auto addRow = [this, grid](int r, const QString &label, QLabel *value) {
        grid->addWidget(makeLabel(label, TextSlot::BodyMedium, this), r, 0);
        grid->addWidget(value, r, 1);
    };
    // Swaps the label's font for the numeric style in the given weight, starting from the font the
    // label already has.
    auto figures = [this](QLabel *label, int weight) {
        label->setFont(
            numericTextStyle(label->font(), label->palette(), std::nullopt, weight).font);
    };
    addRow(0, QStringLiteral("Financial year"),
           makeLabel(m_fyLabel, TextSlot::BodyMedium, this, QStringLiteral("numberingFy")));
    QLabel *series =
        makeLabel(m_series.isEmpty() ? QStringLiteral("Default (no letter)") : m_series,
                  TextSlot::BodyMedium, this, QStringLiteral("numberingSeries"));
    // Only a real series gets the numeric style; the words "Default (no letter)" stay in the body
    // font.
    if (!m_series.isEmpty())
        figures(series, 500);
    addRow(1, QStringLiteral("This device\u2019s series"), series);
    m_issued = makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("numberingIssued"));
    addRow(2, QStringLiteral("Issued this year"), m_issued);
    m_next = makeLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("numberingNext"));
    figures(m_next, 700);
    addRow(3, QStringLiteral("Next invoice"), m_next);
    body()->addLayout(grid);

    QLabel *counterNote = makeMutedLabel(invoiceCounterNote(), TextSlot::BodySmall, this,
                                         QStringLiteral("numberingCounterNote"));
    counterNote->setWordWrap(true);
    body()->addWidget(counterNote);
    QLabel *seriesNote = makeMutedLabel(invoiceSeriesNote(m_fyLabel, m_series), TextSlot::BodySmall,
                                        this, QStringLiteral("numberingSeriesNote"));
    seriesNote->setWordWrap(true);
    body()->addWidget(seriesNote);
    // Invoices and credit notes have their own prefixes but share the year and series here, so
    // each prefix is tested by itself. The loop adds no label, one or two.
    for (const QString &prefix : {row.invoicePrefix, row.creditNotePrefix}) {
        if (const auto warning = numberLengthWarning(prefix, m_fyLabel, m_series)) {
            QLabel *label = makeLabel(*warning, TextSlot::BodySmall, this,
                                      QStringLiteral("numberingLengthWarning"));
            label->setWordWrap(true);
            body()->addWidget(label);
        }
    }

    m_paceWarning =
        makeLabel(QString(), TextSlot::BodySmall, this, QStringLiteral("numberingPaceWarning"));
    m_paceWarning->setWordWrap(true);
    // Hidden until sync finds something to warn about, so an empty label takes no room in the
    // card.
    m_paceWarning->hide();
    body()->addWidget(m_paceWarning);

    // Read afresh each time the page is built: invoices saved since then moved the counter.
    const auto &provider = lastInvoiceNumberProvider(InvoiceSeriesKey{m_fyLabel, m_series});
    // Invalidating has to come before the read, so that the connection and the first sync work
    // with the renewed value.
    container.invalidate(provider);
    connect(&container.read(provider), &LiveValueBase::changed, this,
            &InvoiceNumberingSection::sync);
    sync();
}

// Rebuilds the provider key from the stored year and series, which must match the key used in the
// constructor, or it would read a value whose changes are not being listened to.
void InvoiceNumberingSection::sync()
{
    const auto &last =
        m_container.read(lastInvoiceNumberProvider(InvoiceSeriesKey{m_fyLabel, m_series}));
    // No value yet, a failed read and a series with no invoices all count as 0, so the next number
    // is then made from 1. With 41 as the last number, the card shows 41 issued and formats 42 as
    // the next.
    const std::int64_t issued =
        last.state() == LiveValueBase::State::Value ? last.value().value_or(0) : 0;
    m_issued->setText(QString::number(issued));
    m_next->setText(nextInvoiceNumberText(m_prefix, m_fyLabel, m_series, issued + 1));
    const auto pace = counterLengthWarning(m_prefix, m_fyLabel, m_series, issued, nowUtcMillis());
    m_paceWarning->setText(pace.value_or(QString()));
    // Visibility follows each new result, so a warning that no longer applies disappears again.
    m_paceWarning->setVisible(pace.has_value());
}

} // namespace tarsin
