#include "model/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace tmv14 {
namespace {

std::int32_t ParseLeadingInt(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    constexpr std::int64_t Limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), Limit);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The permission bits a newly created file gets under the process's umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::int32_t ReadConfigInt(const IniFile& file, std::string_view section, std::string_view key) {
    return ParseLeadingInt(file.Value(section, key).value_or("0"));
}

void WriteConfigInt(IniFile& file, std::string_view section, std::string_view key,
                    std::int32_t value) {
    file.SetValue(section, key, std::to_string(value));
}

SwitchSettings ReadSwitchSettings(const IniFile& file, std::string_view section) {
    SwitchSettings settings;
    settings.addressKind = ReadConfigInt(file, section, ConfigKey::AddressType);
    settings.deviceIndex = ReadConfigInt(file, section, ConfigKey::Address);
    settings.groupIndex = ReadConfigInt(file, section, ConfigKey::Group);
    settings.modeIndex = ReadConfigInt(file, section, ConfigKey::Mode);
    settings.sceneIndex = ReadConfigInt(file, section, ConfigKey::Scene);
    return settings;
}

SwitchSettings SelectInLists(const SwitchSettings& raw, int listOffset) {
    const auto inList = [](int index, int size) {
        return index >= 0 && index < size ? index : NoSelection;
    };
    SwitchSettings selected;
    selected.addressKind = inList(raw.addressKind, static_cast<int>(AddressKind::Group) + 1);
    selected.deviceIndex = inList(raw.deviceIndex, DeviceCount);
    selected.groupIndex = inList(raw.groupIndex, GroupCount);
    const auto code = ModeOfIndex(raw.modeIndex, listOffset);
    selected.modeIndex = code ? raw.modeIndex : NoSelection;
    selected.sceneIndex = code ? inList(raw.sceneIndex, SceneListSize(*code)) : NoSelection;
    return selected;
}

GatewayConfig LoadGatewayConfig(const IniFile& file) {
    return {SelectInLists(ReadSwitchSettings(file, ConfigKey::Function1), 0),
            SelectInLists(ReadSwitchSettings(file, ConfigKey::Function2), Function2ModeOffset)};
}

void WriteSwitchSettings(IniFile& file, std::string_view section, const SwitchSettings& settings) {
    WriteConfigInt(file, section, ConfigKey::AddressType, settings.addressKind);
    WriteConfigInt(file, section, ConfigKey::Address, settings.deviceIndex);
    WriteConfigInt(file, section, ConfigKey::Group, settings.groupIndex);
    WriteConfigInt(file, section, ConfigKey::DapcCommand, 0);
    WriteConfigInt(file, section, ConfigKey::Mode, settings.modeIndex);
    WriteConfigInt(file, section, ConfigKey::Scene, settings.sceneIndex);
}

std::optional<std::string> ReadConfigText(const std::filesystem::path& path) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) {
        return std::string();
    }
    // A device or pipe could block or never end; only regular files hold configurations.
    if (type != std::filesystem::file_type::regular) {
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << stream.rdbuf();
    if (stream.bad()) {
        return std::nullopt;
    }
    return std::move(text).str();
}

bool ReplaceConfigFile(const std::filesystem::path& requested, std::string_view text,
                       std::string& error) {
    std::error_code ec;
    // Through a link, the file it points to is replaced, not the link.
    const std::filesystem::path path = std::filesystem::weakly_canonical(requested, ec);
    if (ec) {
        error = requested.string() + ": " + ec.message();
        return false;
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = path.string() + ": not a regular file";  // a rename would replace the node
        return false;
    }
    if (exists && access(path.c_str(), W_OK) != 0) {
        error = SystemError(path.string());
        return false;
    }
    std::string name = ".";
    name.append(path.filename().string()).append(".XXXXXX");
    std::string temporary = path.parent_path() / name;
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = SystemError(path.parent_path().string());
        return false;
    }
    const mode_t mode = exists ? existing.st_mode & 07777 : NewFileMode();
    bool replaced = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    if (!replaced) {
        error = SystemError(path.string());
    }
    if (close(fd) != 0 && replaced) {
        replaced = false;
        error = SystemError(path.string());
    }
    if (replaced && rename(temporary.c_str(), path.c_str()) != 0) {
        replaced = false;
        error = SystemError(path.string());
    }
    if (!replaced) {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int folder = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

}  // namespace tmv14
