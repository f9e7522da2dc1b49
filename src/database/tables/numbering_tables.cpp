/*
 * Defines the two counter tables and names the columns that form their keys.
 */
#include "database/tables/numbering_tables.h"

#include "records/record_ops.h"

namespace tarsin {

// Keys are given by SQL column name, doc_type and not docType, and must match the header's lists.
TARSIN_DEFINE_KEYED_TABLE(DocumentCountersTable, DocumentCounter, TARSIN_COLUMNS_DOCUMENT_COUNTERS,
                          "fy", "doc_type")
TARSIN_DEFINE_KEYED_TABLE(DeviceSeriesCountersTable, DeviceSeriesCounter,
                          TARSIN_COLUMNS_DEVICE_SERIES_COUNTERS, "fy", "doc_type", "series")

} // namespace tarsin
