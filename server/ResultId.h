#pragma once
// A result's identifier: 128 bits from the system's random source, as 32
// lower-case hexadecimal digits. Holding one is the only way to a result.
#include <string>
#include <string_view>

namespace ledra::server {

// Throws ledra::Error when the system gives no random bytes.
std::string newResultId();
// Whether a text has an identifier's form (and may name a folder of the
// working folder's).
bool isResultId(std::string_view text);

} // namespace ledra::server
