#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/context.h"
#include "model/switch_settings.h"

namespace tmv14::cli {

// The settings of a .cfg as Open Config selects them. A path that is no readable file, or a file
// with neither function's keys, is refused: writing zeros to a gateway is no answer to a typo.
// Values outside their lists are taken as the dialog takes them, and named in `outside`.
std::optional<GatewayConfig> LoadConfigFile(const std::filesystem::path& path, std::string& error,
                                            std::vector<std::string>* outside = nullptr);

// The settings a write takes from the .cfg at `file`: as LoadConfigFile, with each value outside
// its list told on `err`; under `strict` such a value refuses the file. Returns nothing on a
// refusal, with the message to end with in `error`.
std::optional<GatewayConfig> LoadConfigForWrite(Context& context, const std::filesystem::path& file,
                                                bool strict, std::string& error);

// The settings of Function 1 and, when its form is given, of Function 2 (else Function 2 keeps
// the defaults). A Function 2 form behind a two-button Function 1 is refused; on a wrong form
// says why in `error`.
std::optional<GatewayConfig> ParseForms(const std::string& function1Form,
                                        const std::optional<std::string>& function2Form,
                                        std::string& error);

}  // namespace tmv14::cli
