#pragma once

#include "database/tables/item_tables.h"
#include "database/tables/party_tables.h"
#include "invoicing/invoice_editor_mode.h"
#include "invoicing/invoice_editor_state.h"
#include "shared/providers/live_value.h"
#include "shared/providers/provider.h"
#include "shared/select_options.h"

#include <memory>

namespace tarsin {

// What the editor's pickers offer, read and worked out on the database worker: the live items
// with their places by id and the item picker's texts, or the parties one kind of document
// offers with the party picker's texts. A shop of 20,000 items and 50,000 parties costs the UI
// thread only the hand-over of a pointer, at the first open and after every write to the table.
struct EditorItemCatalogue
{
    std::shared_ptr<const ActiveItems> items;
    std::shared_ptr<const SelectFieldOptions<Item>> options;
};
using EditorItems = std::shared_ptr<const EditorItemCatalogue>;
// The parties carry what the editor reads of one (id, uuid, type, name, GSTIN, state, phone,
// credit limit), not their addresses or balances.
using EditorParties = std::shared_ptr<const SelectFieldOptions<Party>>;

extern const Provider<LiveValue<EditorItems>> editorItemsProvider;
// By the editor's mode (an InvoiceEditorMode as int): the parties it offers.
extern const FamilyProvider<LiveValue<EditorParties>, int> editorPartiesProvider;

// The item picker's options over the active items, made once for the whole table.
std::shared_ptr<const SelectFieldOptions<Item>>
editorItemOptions(std::shared_ptr<const std::vector<Item>> items);
// The line under a party's name in the picker: GSTIN or "Unregistered", state, phone.
QString editorPartySubtitle(const Party &party);

} // namespace tarsin
