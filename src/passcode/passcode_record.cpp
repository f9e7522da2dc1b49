/*
 * Turns a passcode record into JSON text and back. Writing leaves out an unknown length, a zero
 * count and an absent lockout, and reading gives those gaps the same meaning again. Reading is all
 * or nothing: one value of a wrong type discards the whole record, so a caller never gets a
 * half-filled one.
 */
#include "passcode/passcode_record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace tarsin {

namespace {
using JsonPasscodeRecord = nlohmann::ordered_json;

// An absent or null key leaves the value as it is; a value of another type refuses the record.
template <class Int>
bool readOptionalInt(const JsonPasscodeRecord &object, const char *key, std::optional<Int> &value)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_number_integer())
        return false;
    // Read as 64 bits first so the range test can work: for an int, 3000000000 is refused here
    // instead of being cut down to some other number.
    const auto number = it->get<std::int64_t>();
    if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
        return false;
    value = static_cast<Int>(number);
    return true;
}
} // namespace

QByteArray PasscodeRecord::toJson() const
{
    JsonPasscodeRecord object = JsonPasscodeRecord::object();
    object["salt"] = salt.toStdString();
    object["hash"] = hash.toStdString();
    object["iterations"] = iterations;
    object["guard_enabled"] = guardEnabled;
    if (length)
        object["length"] = *length;
    if (failedAttempts != 0)
        object["failed_attempts"] = failedAttempts;
    if (lockedUntil)
        object["locked_until"] = *lockedUntil;
    return QByteArray::fromStdString(object.dump());
}

std::optional<PasscodeRecord> PasscodeRecord::fromJson(const QByteArray &json)
{
    // With the last argument false, a syntax error gives a discarded value instead of an
    // exception, and the next check turns that into nothing.
    const JsonPasscodeRecord object =
        JsonPasscodeRecord::parse(json.begin(), json.end(), nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    const auto salt = object.find("salt");
    const auto hash = object.find("hash");
    if (salt == object.end() || !salt->is_string() || hash == object.end() || !hash->is_string())
        return std::nullopt;

    PasscodeRecord record;
    record.salt = QString::fromStdString(salt->get<std::string>());
    record.hash = QString::fromStdString(hash->get<std::string>());
    // These two pass through optionals because the record's own fields are plain ints: an absent
    // "iterations" becomes 100000 and an absent "failed_attempts" becomes 0.
    std::optional<int> iterations;
    std::optional<int> failed;
    if (!readOptionalInt(object, "iterations", iterations) ||
        !readOptionalInt(object, "length", record.length) ||
        !readOptionalInt(object, "failed_attempts", failed) ||
        !readOptionalInt(object, "locked_until", record.lockedUntil))
        return std::nullopt;
    record.iterations = iterations.value_or(kDefaultIterations);
    // A negative count would allow extra misses before the lockout, so -3 is read as 0.
    record.failedAttempts = std::max(0, failed.value_or(0));
    if (const auto guard = object.find("guard_enabled");
        guard != object.end() && !guard->is_null()) {
        if (!guard->is_boolean())
            return std::nullopt;
        record.guardEnabled = guard->get<bool>();
    }
    return record;
}

} // namespace tarsin
