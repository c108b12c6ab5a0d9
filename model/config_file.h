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

// The value of `key` in `section` as a decimal number: leading white space (blank, tab, CR, LF,
// vertical tab, form feed) skipped, an optional sign, then the digits up to the first other
// character; 0 for a missing section or key or text without leading digits. Numbers beyond 32
// bits saturate.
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

// Why a configuration file could not be opened.
enum class OpenFailure { Missing, PermissionDenied, NotRegularFile, NotConfiguration, Other };

struct OpenError {
    OpenFailure reason = OpenFailure::Other;
    std::string message;  // the path and the system's own words, for Other
};

// The configuration file at `path`, for loading into the dialog or a gateway. Refused, with why in
// `error`: no file there, anything but a regular file, a file that cannot be read, and one that
// holds no key of either function, since loading it would show zeros as if they had been read.
std::optional<IniFile> OpenConfigFile(const std::filesystem::path& path, OpenError& error);

// Why a configuration file could not be saved.
enum class SaveFailure {
    FolderMissing,
    PermissionDenied,
    ReadOnly,  // the file system is mounted read-only
    NotRegularFile,
    DiskFull,
    Other
};

struct SaveError {
    SaveFailure reason = SaveFailure::Other;
    std::string message;  // the path and the system's own words, for Other
};

// Replaces the file at `path` with `content` in one step: an unnamed file in the same folder is
// written, flushed to disk, linked in under one fixed hidden name and renamed over it, so the
// file is always the old or the new one and a killed save leaves at most that one name behind
// (the next save reuses it). A writable file in a folder that is not writable is updated in
// place instead. A replaced file keeps its permission bits, and its owner and group where the
// process may set them. A file that is not writable is refused as a plain write would be, and
// anything but a regular file is refused too. A symbolic link stays: the file it points to is
// written, and created when the link dangles. Returns false and says why in `error` when the
// file could not be replaced; it is then as it was, except after a failed in-place update.
bool ReplaceConfigFile(const std::filesystem::path& path, std::string_view content,
                       SaveError& error);

// Saves both functions into the file at `path`: an existing file is read in its own encoding,
// gets the twelve values and keeps every other line; a missing file is created. A file that
// cannot be read is not overwritten. Returns false and says why in `error`.
bool SaveConfigFile(const std::filesystem::path& path, const GatewayConfig& config,
                    SaveError& error);

// The fixed name of the hidden file a save of `path` writes before renaming it.
std::filesystem::path SavingFileName(const std::filesystem::path& path);

}  // namespace tmv14
