#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace tarsin {

// A failure whose message is the user's text; screens show message() as it stands.
class UserFacingError : public std::runtime_error
{
public:
    explicit UserFacingError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// An action that the current state does not allow.
class InvalidStateError final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// A change set or value refused before anything was written.
class InvalidDataException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// The user's text of a failure: a UserFacingError's message, else what() of the exception.
inline QString failureMessage(const std::exception &failure)
{
    if (const auto *user = dynamic_cast<const UserFacingError *>(&failure))
        return user->message();
    return QString::fromUtf8(failure.what());
}

inline QString failureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return failureMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace tarsin
