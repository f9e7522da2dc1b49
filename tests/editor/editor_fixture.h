/*
 * Builds plain values for the editor tests in memory, with no database behind them. An item, a
 * party or a company profile gets just the fields set here and keeps its struct's defaults
 * elsewhere. The line helper works on a live editor state instead, growing its rows and then
 * setting texts as typing would.
 */
#pragma once

#include "database/tables/item_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/invoice_editor_state.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tarsin::test {

inline Item itemOf(std::int64_t id, const QString &name, std::int64_t salePaise,
                   std::int64_t purchasePaise = 0)
{
    Item item;
    item.id = id;
    // Derived from the id, so id 7 gives "item-7"; two items built with one id share their uuid as
    // well.
    item.uuid = QStringLiteral("item-") + QString::number(id);
    item.name = name;
    item.unit = QStringLiteral("pcs");
    item.taxRateBps = 1800;
    item.salePricePaise = salePaise;
    item.purchasePricePaise = purchasePaise;
    return item;
}

inline Party partyOf(std::int64_t id, const QString &name, std::optional<QString> stateCode,
                     std::optional<QString> gstin = std::nullopt)
{
    Party party;
    party.id = id;
    party.uuid = QStringLiteral("party-") + QString::number(id);
    party.name = name;
    party.type = QStringLiteral("customer");
    party.stateCode = std::move(stateCode);
    party.gstin = std::move(gstin);
    return party;
}

inline CompanyProfileData profileOf(const QString &stateCode, bool gstEnabled = true)
{
    CompanyProfileData profile;
    profile.name = QStringLiteral("Test Traders");
    profile.stateCode = stateCode;
    profile.gstEnabled = gstEnabled;
    return profile;
}

// A free-text line of `quantity` at `rate` rupees on row `row` (appending rows as needed).
inline void typeLine(InvoiceEditorState &state, int row, const QString &text,
                     const QString &quantity, const QString &rate)
{
    // Row 2 on a state with one row adds two, and row 1 stays blank between them. The cast keeps
    // the comparison signed.
    while (int(state.lineRows().size()) <= row)
        state.addLineRow(false);
    state.setLineItemText(row, text);
    state.setLineQuantityText(row, quantity);
    state.setLineRateText(row, rate);
}

} // namespace tarsin::test
