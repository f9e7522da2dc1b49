#pragma once

#include "shared/user_facing_error.h"

#include <QString>

#include <string>

namespace tarsin {

// The serial numbers of a bill do not match its quantities or the units in stock.
class SerialStockException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// A bill line naming a batch that the item does not have.
class BatchStockException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// A purchase bill whose captured units have been sold or returned since; it cannot be edited
// or deleted until those documents are voided.
class PurchaseSerialsInUseException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// A pre-sale document in the wrong state for the action (missing, converted, closed).
class DocumentStateException final : public UserFacingError
{
public:
    explicit DocumentStateException(const QString &message)
        : UserFacingError(message)
        , m_text(QString(QStringLiteral("DocumentStateException: ") + message).toStdString())
    {
    }

    QString toString() const { return QString::fromStdString(m_text); }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

} // namespace tarsin
