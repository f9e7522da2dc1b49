#pragma once

#include "database/tables/invoice_tables.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarsin {

// The batch of one bill line: a chosen batch (sales side) or a typed number with an optional
// expiry (purchases).
struct LineBatchSelection
{
    std::optional<QString> batchUuid;
    std::optional<QString> batchNumber;
    std::optional<std::int64_t> expiryUtcMillis;

    bool operator==(const LineBatchSelection &) const = default;
};

// The units of one bill line: typed numbers when a purchase captures them, picked serial
// uuids otherwise. Both lists empty counts as no selection.
struct LineSerialSelection
{
    QStringList serialNumbers;
    QStringList pickedUuids;

    bool isEmpty() const { return serialNumbers.isEmpty() && pickedUuids.isEmpty(); }
    bool operator==(const LineSerialSelection &) const = default;
};

// One editor row with content, as the save receives it.
struct InvoiceLineDraft
{
    QString description;
    std::int64_t quantityMilli = 0;
    std::int64_t ratePaise = 0;
    std::int64_t taxRateBps = 0;
    std::int64_t cessRateBps = 0;
    std::optional<std::int64_t> itemId;
    std::optional<QString> hsnCode;
    QString unit = QStringLiteral("pcs");
    std::int64_t baseQuantityMilli = 0;
    std::int64_t discountPaise = 0;
    bool priceIsInclusive = false;
    std::optional<LineBatchSelection> batch;
    std::optional<LineSerialSelection> serials;
};

// One additional charge (freight, packing) with a name and an amount above 0.
struct InvoiceChargeDraft
{
    QString label;
    std::int64_t amountPaise = 0;
    std::int64_t taxRateBps = 0;
    bool priceIsInclusive = false;
    std::optional<QString> sacCode;
};

// The rows of a bill before they are written: invoice_number, party_uuid and the line and
// charge links are left to the save.
struct InvoiceDraft
{
    InvoicesCompanion invoice;
    std::vector<InvoiceLinesCompanion> lines;
    std::vector<InvoiceChargesCompanion> charges;
};

// What travels with the lines into a save, index-aligned with them (a shorter list, or an
// empty entry, means that line has none).
struct InvoiceSideInputs
{
    std::vector<std::optional<LineBatchSelection>> batches{};
    std::vector<std::optional<LineSerialSelection>> serials{};
    bool cashPaid = false;
};

// The side input of line `index`; nothing past the end of a shorter list.
template <class T>
std::optional<T> sideInputAt(const std::vector<std::optional<T>> &list, std::size_t index)
{
    return index < list.size() ? list[index] : std::nullopt;
}

// A live invoice with its live lines (by id) and live charges (by sort_order).
struct InvoiceWithLines
{
    Invoice invoice;
    std::vector<InvoiceLine> lines;
    std::vector<InvoiceCharge> charges;
};

} // namespace tarsin
