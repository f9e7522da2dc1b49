#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "import/csv_import_format.h"

// Any bytes, decoded as the import screen decodes a chosen file, through both readers and the
// preview's duplicate marking: nothing may crash, hang or grow without bound.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const tarsin::DecodedImport decoded = tarsin::decodeImportBytes(bytes);
    const auto items = tarsin::parseItemsCsv(decoded.text);
    QStringList names;
    for (const auto &row : items.rows) {
        if (row.value)
            names.append(row.value->name);
    }
    tarsin::markImportDuplicates(names, {});
    const auto parties = tarsin::parsePartiesCsv(decoded.text);
    (void)parties.hasFileErrors();
    return 0;
}
