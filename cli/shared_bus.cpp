/*
 * Decides whether a write may start without asking, words the question and judges the typed
 * answer.
 */
#include "cli/shared_bus.h"

#include <algorithm>
#include <cctype>

#include "cli/block_text.h"
#include "link/connection_options.h"

namespace tmv14::cli {

WritePermission ConsentToWrite(bool needed, bool yes, bool writes, bool terminal) {
    // Any one of these settles it before the terminal matters, so a script with -y or a dry run is
    // not refused.
    if (!needed || yes || !writes) {
        return WritePermission::Given;
    }
    return terminal ? WritePermission::Ask : WritePermission::Refused;
}

std::string WriteQuestion(const std::string& bus, I2cAddress address) {
    return "Write " + RegisterBlockText() + " of the device at " + AddressText(address) + " on " +
           bus + "? [y/N] ";
}

bool AnswerAgrees(std::string_view answer) {
    // The cast matters because std::isspace is undefined for negative char values. Trimming both
    // ends lets " Yes\r" agree, while "yes please" does not.
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) {
        answer.remove_suffix(1);
    }
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) {
        answer.remove_prefix(1);
    }
    std::string lower(answer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "y" || lower == "yes";
}

}  // namespace tmv14::cli
