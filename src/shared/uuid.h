#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tarsin {

// A time-ordered version-7 UUID text (36 lowercase characters) for the given or current time.
QString newUuidV7(std::optional<std::int64_t> utcMillis = std::nullopt);

// The name-based version-5 UUID text of the name in the program's own namespace: the same on
// every device, so records derived from shared names meet as one.
QString uuidV5(const QString &name);

// The 16 bytes of the program's version-5 namespace.
std::array<unsigned char, 16> uuidNamespaceBytes();

// The bytes of a UUID text; dashes are ignored, case is not significant. Fails with
// InvalidArgumentError ("uuid") unless 32 hexadecimal digits remain.
std::array<unsigned char, 16> uuidBytesFromText(const QString &text);

} // namespace tarsin
