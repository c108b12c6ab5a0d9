#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/block_diff.h"
#include "cli/block_text.h"
#include "cli/context.h"

namespace tmv14::cli {

// Ends a command: the JSON document in JSON mode, the message on the error stream otherwise.
ExitCode Finish(Context& context, nlohmann::json& document, ExitCode code,
                const std::string& message = {});

// Ends a command with the code and message of `failure`, as Finish does.
ExitCode Finish(Context& context, nlohmann::json& document, const Failure& failure);

// The bytes of `block`, and both functions in words with mode names in `language`.
nlohmann::json BlockJson(const RegisterBlock& block, int language);

// The block in bytes and words, one line each; `function2`, when given, stands in place of what
// Function 2's bytes say.
void PrintBlock(Context& context, const RegisterBlock& block,
                const std::optional<std::string>& function2 = std::nullopt);

// Both functions of `block` in words on one line, mode names in `language`.
std::string BlockLine(const RegisterBlock& block, int language);

// The changes as a JSON array of {"field", "old", "new"} objects, in their order.
nlohmann::json ChangesJson(const std::vector<FieldChange>& changes);

// Both blocks in bytes, then each change on its own line.
void PrintChanges(Context& context, const RegisterBlock& before, const RegisterBlock& after,
                  const std::vector<FieldChange>& changes);

// The changes from `held` to `wanted`; both blocks go into `document` under `heldKey` and
// `wantedKey`, the changes under "changes".
std::vector<FieldChange> NoteDifference(Context& context, nlohmann::json& document,
                                        const RegisterBlock& held, const RegisterBlock& wanted,
                                        const char* heldKey, const char* wantedKey);

// Notes the gateway's 7-bit address and its address byte in `document`.
void AddGateway(nlohmann::json& document, I2cAddress gateway);

}  // namespace tmv14::cli
