/*
 * Describes the counters behind document numbers, as two tables that are keyed by their own
 * columns. Neither list starts with TARSIN_COMMON_COLUMNS, and the keyed macros take no companion
 * type.
 */
#pragma once

#include "records/table_definition.h"

namespace tarsin {

// Last sequence number issued per financial year and document kind.
#define TARSIN_COLUMNS_DOCUMENT_COUNTERS(X)                                                        \
    X(Text, fy, "fy", nullptr, None, nullptr)                                                      \
    X(Text, docType, "doc_type", nullptr, None, nullptr)                                           \
    X(Int, lastNumber, "last_number", "0", None, nullptr)

// The same counters for a device that numbers on a series letter.
#define TARSIN_COLUMNS_DEVICE_SERIES_COUNTERS(X)                                                   \
    X(Text, fy, "fy", nullptr, None, nullptr)                                                      \
    X(Text, docType, "doc_type", nullptr, None, nullptr)                                           \
    X(Text, series, "series", "''", None, nullptr)                                                 \
    X(Int, lastNumber, "last_number", "0", None, nullptr)

// last_number defaults to 0, which stands for nothing issued yet; a row holding 7 means 7 is
// already used. Each financial year and document kind counts on its own, and in the second table
// each series does as well.
TARSIN_DECLARE_KEYED_TABLE(DocumentCountersTable, DocumentCounter, "document_counters",
                           TARSIN_COLUMNS_DOCUMENT_COUNTERS)
TARSIN_DECLARE_KEYED_TABLE(DeviceSeriesCountersTable, DeviceSeriesCounter, "device_series_counters",
                           TARSIN_COLUMNS_DEVICE_SERIES_COUNTERS)

} // namespace tarsin
