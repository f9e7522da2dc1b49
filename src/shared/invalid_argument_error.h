#pragma once

#include "shared/user_facing_error.h"

#include <QString>

#include <string>

namespace tarsin {

// A call that breaks an operation's contract: names the argument, keeps the refused value
// as text and says what was wrong. message() is the bare reason, what() the full form.
class InvalidArgumentError final : public UserFacingError
{
public:
    InvalidArgumentError(const QString &argumentName, const QString &invalidValue,
                         const QString &message)
        : UserFacingError(message)
        , m_argumentName(argumentName)
        , m_invalidValue(invalidValue)
        , m_fullText(QString(QStringLiteral("Invalid argument (") + argumentName +
                             QStringLiteral("): ") + message + QStringLiteral(": ") + invalidValue)
                         .toStdString())
    {
    }

    const QString &argumentName() const { return m_argumentName; }
    const QString &invalidValue() const { return m_invalidValue; }
    const char *what() const noexcept override { return m_fullText.c_str(); }

private:
    QString m_argumentName;
    QString m_invalidValue;
    std::string m_fullText;
};

} // namespace tarsin
