/*
 * Recognises a duplicate invoice number from the text of a database error, compared in lower case;
 * other exception types give false.
 */
#include "invoicing/invoice_number_collision.h"

#include "database/database_error.h"

namespace tarsin {

bool isInvoiceNumberCollision(const std::exception &error)
{
    const auto *database = dynamic_cast<const DatabaseError *>(&error);
    if (!database)
        return false;
    const QString text = database->message().toLower();
    return text.contains(QLatin1StringView("unique")) &&
           text.contains(QLatin1StringView("invoice_number"));
}

} // namespace tarsin
