#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/ini_file.h"
#include "model/switch_settings.h"

namespace tmv14 {

// The sections and keys of a configuration file (.cfg).
namespace ConfigKey {
inline constexpr std::string_view Function1 = "switch_0";
inline constexpr std::string_view Function2 = "switch_1";
inline constexpr std::string_view AddressType = "address_type";
inline constexpr std::string_view Address = "address";
inline constexpr std::string_view Group = "group";
inline constexpr std::string_view DapcCommand = "dapc_cmd";  // written as 0, never read
inline constexpr std::string_view Mode = "mode";
inline constexpr std::string_view Scene = "scene";
}  // namespace ConfigKey

// The value of `key` in `section` as a decimal number: leading blanks skipped, an optional
// sign, then the digits up to the first other character; 0 for a missing section or key or
// text without leading digits. Numbers beyond 32 bits saturate.
std::int32_t ReadConfigInt(const IniFile& file, std::string_view section, std::string_view key);

// Sets `key` in `section` to `value`, written as "%d" writes it.
void WriteConfigInt(IniFile& file, std::string_view section, std::string_view key,
                    std::int32_t value);

// Reads one function's keys as they stand, each as ReadConfigInt reads it; dapc_cmd is not read.
SwitchSettings ReadSwitchSettings(const IniFile& file, std::string_view section);

// One function's raw file values as Open Config leaves them selected: a value outside its list
// selects nothing (-1), a kind outside 0..2 turns no radio on (-1), and the scene is taken only
// for a scene mode (-1 for the others). `listOffset` as for ModeOfIndex.
SwitchSettings SelectInLists(const SwitchSettings& raw, int listOffset);

// Both functions of a file as Open Config selects them in the lists.
GatewayConfig LoadGatewayConfig(const IniFile& file);

// Writes the six keys of one function, in the file's order.
void WriteSwitchSettings(IniFile& file, std::string_view section, const SwitchSettings& settings);

// The whole content of the file at `path`: empty when there is no such file, nothing when
// something is there but is not a regular file or cannot be read.
std::optional<std::string> ReadConfigText(const std::filesystem::path& path);

// Replaces the file at `path` with `text` in one step: a temporary file in the same folder is
// written, flushed to disk and renamed over it, so the file is always the old or the new one.
// A file that is not writable is refused as a plain write would be, and anything but a
// regular file is refused too. Returns false and says why
// in `error` when the file could not be replaced; it is then as it was.
bool ReplaceConfigFile(const std::filesystem::path& path, std::string_view text,
                       std::string& error);

}  // namespace tmv14
