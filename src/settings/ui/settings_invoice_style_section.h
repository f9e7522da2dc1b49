/*
 * Declares the invoice style card and the swatch button it uses. The card owns the current theme
 * and accent and is the one that saves them; a swatch knows only its colour and whether to draw
 * itself as selected. Control runs from a swatch's click to the card, and back to the swatches
 * through setSelected.
 */
#pragma once

#include "database/tables/party_tables.h"
#include "settings/settings_print_choices.h"
#include "shared/ui/settings_section_card.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>

class QComboBox;

namespace tarsin {

class ProviderContainer;

// One accent swatch; "Theme default" when it has no colour.
class AccentColourChoice final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccentColourChoice)

public:
    AccentColourChoice(std::optional<QString> colour, const QString &label, QWidget *parent,
                       const QString &objectName);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Matches the fixed size set in the constructor.
    QSize sizeHint() const override { return {32, 32}; }

protected:
    // QAbstractButton leaves painting to its subclasses, so the whole look of the swatch comes
    // from here.
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_colour;
    bool m_selected = false;
};

// "Invoice style": theme and accent colour, each saved the moment it is picked.
class InvoiceStyleSection final : public SettingsSectionCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvoiceStyleSection)

public:
    InvoiceStyleSection(ProviderContainer &container, const CompanyProfileData &row,
                        QWidget *parent);

    InvoiceTheme theme() const { return m_theme; }
    const std::optional<QString> &accent() const { return m_accent; }
    bool isSaving() const { return m_saving; }
    // An empty theme or accent leaves that part unchanged, and clearAccent removes the accent. The
    // call returns without effect while isSaving() is true.
    QCoro::Task<> saveInvoiceStyle(std::optional<InvoiceTheme> theme, std::optional<QString> accent,
                                   bool clearAccent);

private:
    void setSaving(bool saving);
    void syncSwatches();

    ProviderContainer &m_container;
    InvoiceTheme m_theme;
    // Empty when the theme's own colour applies.
    std::optional<QString> m_accent;
    bool m_saving = false;
    QComboBox *m_themeBox;
    // The order matters: syncSwatches works out the palette index from the position.
    QList<AccentColourChoice *> m_swatches; // "Theme default" first
};

} // namespace tarsin
