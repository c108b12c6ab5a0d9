#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tmv14::cli {

// Whether a command that writes may go ahead on its own, must ask, or must be refused.
enum class WriteConsent { Given, Ask, Refused };

// A found device on a shared bus may be a memory module: writing to it needs the user's yes,
// unless the gateway was named, -y was given or nothing is written.
WriteConsent ConsentToWrite(bool onBus, bool addressNamed, bool yes, bool writes, bool terminal);

// The question before writing to the device at 7-bit `address` on `bus`.
std::string WriteQuestion(const std::string& bus, int address);

// Only y or yes, in any case, agrees: an empty answer keeps the device as it is.
bool AnswerAgrees(std::string_view answer);

}  // namespace tmv14::cli
