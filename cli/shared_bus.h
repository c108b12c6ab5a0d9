#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/i2c_address.h"

namespace tmv14::cli {

// Whether a command that writes may go ahead on its own, must ask, or must be refused.
enum class WritePermission { Given, Ask, Refused };

// Where the connection needs the user's yes before a write (ConnectionChoice::WriteNeedsConsent),
// -y gives it, a command that writes nothing needs none, and without a terminal nobody can give
// it.
WritePermission ConsentToWrite(bool needed, bool yes, bool writes, bool terminal);

// The question before writing to the device at `address` on `bus`.
std::string WriteQuestion(const std::string& bus, I2cAddress address);

// Only y or yes, in any case, agrees: an empty answer keeps the device as it is.
bool AnswerAgrees(std::string_view answer);

}  // namespace tmv14::cli
