#include "model/config_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tmv14 {
namespace {

std::int32_t ParseLeadingInt(std::string_view text) {
    std::size_t at = 0;
    // Every C white-space character, whatever the locale says.
    while (at < text.size() &&
           std::string_view(" \t\n\v\f\r").find(text[at]) != std::string_view::npos)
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

SaveFailure ReasonOf(int errorNumber) {
    switch (errorNumber) {
        case ENOENT:
        case ENOTDIR:
            return SaveFailure::FolderMissing;
        case EACCES:
        case EPERM:
            return SaveFailure::PermissionDenied;
        case EROFS:
            return SaveFailure::ReadOnly;
        case ENOSPC:
        case EDQUOT:
            return SaveFailure::DiskFull;
        default:
            return SaveFailure::Other;
    }
}

bool Fail(SaveError& error, const std::filesystem::path& path, int errorNumber = errno) {
    error = {ReasonOf(errorNumber), path.string() + ": " + std::strerror(errorNumber)};
    return false;
}

// Writes the whole content over the file itself. Space for a longer content is taken first, so
// a full disk is found before anything changes.
bool UpdateInPlace(const std::filesystem::path& path, const struct stat& existing,
                   std::string_view content, SaveError& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return Fail(error, path);
    }
    const auto size = static_cast<off_t>(content.size());
    if (size > existing.st_size && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP) {
        const int reason = errno;
        close(fd);
        return Fail(error, path, reason);
    }
    const bool written = WriteAll(fd, content) && ftruncate(fd, size) == 0 && fsync(fd) == 0;
    const int reason = errno;
    if (close(fd) != 0 || !written) {
        return Fail(error, path, written ? errno : reason);
    }
    return true;
}

// The content of a regular file; empty when there is none, nothing (and why) otherwise.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, SaveError& error) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found) {
        return std::string();
    }
    // A device or pipe could block or never end; only regular files hold configurations.
    if (type != std::filesystem::file_type::regular) {
        error = {ec ? ReasonOf(ec.value()) : SaveFailure::NotRegularFile,
                 path.string() + ": " + (ec ? ec.message() : "not a regular file")};
        return std::nullopt;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        Fail(error, path);
        if (fd >= 0)
            close(fd);
        return std::nullopt;
    }
    // Read straight into the text: a configuration may be large, and copies cost time.
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) {
            text.resize(text.size() * 2);  // the file grew while it was read
        }
        const ssize_t got = read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Fail(error, path);
            close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    text.resize(size);
    return text;
}

// Through a link, the file it points to is replaced, not the link; weakly_canonical alone would
// keep a link whose target does not exist yet, and the rename would put a file in its place.
std::filesystem::path LinkTarget(std::filesystem::path path, std::error_code& ec) {
    path = std::filesystem::absolute(path, ec);  // a bare name has a folder to open too
    if (ec) {
        return {};
    }
    constexpr int MaxLinks = 40;  // as the kernel follows before ELOOP
    for (int followed = 0; std::filesystem::is_symlink(path, ec); ++followed) {
        if (followed == MaxLinks) {
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return {};
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            return {};
        }
        path = path.parent_path() / target;  // an absolute target replaces the whole
    }
    ec.clear();  // is_symlink's "not found" is the new file's normal case
    return std::filesystem::weakly_canonical(path, ec);
}

// Whether `file` holds a key of either function; a file without one is no configuration.
bool HoldsSwitchKeys(const IniFile& file) {
    for (std::string_view section : {ConfigKey::Function1, ConfigKey::Function2}) {
        for (std::string_view key : {ConfigKey::AddressType, ConfigKey::Address, ConfigKey::Group,
                                     ConfigKey::Mode, ConfigKey::Scene}) {
            if (file.Value(section, key)) {
                return true;
            }
        }
    }
    return false;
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
    SaveError ignored;
    return ReadRegularFile(path, ignored);
}

std::optional<IniFile> OpenConfigFile(const std::filesystem::path& path, OpenError& error) {
    std::error_code ec;
    if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
        error = {OpenFailure::Missing, path.string() + ": no such file"};
        return std::nullopt;
    }
    SaveError readError;
    auto text = ReadRegularFile(path, readError);
    if (!text) {
        switch (readError.reason) {
            case SaveFailure::PermissionDenied:
                error = {OpenFailure::PermissionDenied, readError.message};
                break;
            case SaveFailure::NotRegularFile:
                error = {OpenFailure::NotRegularFile, readError.message};
                break;
            default:
                error = {OpenFailure::Other, readError.message};
                break;
        }
        return std::nullopt;
    }
    IniFile file(std::move(*text));
    if (!HoldsSwitchKeys(file)) {
        error = {OpenFailure::NotConfiguration, path.string() + ": not a configuration file"};
        return std::nullopt;
    }
    return file;
}

bool SaveConfigFile(const std::filesystem::path& path, const GatewayConfig& config,
                    SaveError& error) {
    auto existing = ReadRegularFile(path, error);
    if (!existing) {
        return false;
    }
    IniFile file(std::move(*existing));
    WriteSwitchSettings(file, ConfigKey::Function1, config.function1);
    WriteSwitchSettings(file, ConfigKey::Function2, config.function2);
    return ReplaceConfigFile(path, file.Content(), error);
}

std::filesystem::path SavingFileName(const std::filesystem::path& path) {
    std::string name = ".";
    name += path.filename().string();
    name += ".saving";
    return path.parent_path() / name;
}

bool ReplaceConfigFile(const std::filesystem::path& requested, std::string_view content,
                       SaveError& error) {
    std::error_code ec;
    const std::filesystem::path path = LinkTarget(requested, ec);
    if (ec) {
        return Fail(error, requested, ec.value());
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A rename would replace the node.
        error = {SaveFailure::NotRegularFile, path.string() + ": not a regular file"};
        return false;
    }
    if (exists && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        return Fail(error, path);
    }
    const std::filesystem::path folderPath = path.parent_path();
    const int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return Fail(error, folderPath);
    }
    // Saves into one folder take turns: each clears and reuses the one hidden name, so two at
    // once would find it taken. The lock goes with the folder's descriptor; on a file system
    // without locks the call fails and saves do not wait for each other.
    flock(folder, LOCK_EX);
    const mode_t mode = exists ? existing.st_mode & 07777 : NewFileMode();
    const std::string savingName = SavingFileName(path).filename().string();
    unlinkat(folder, savingName.c_str(), 0);  // what a killed save left
    int fd = open(folderPath.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: the fixed name is written directly.
        fd = openat(folder, savingName.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }
    if (fd < 0) {
        const int reason = errno;
        close(folder);
        // The folder may not take new files while the file itself may be written.
        if (exists && (reason == EACCES || reason == EPERM)) {
            return UpdateInPlace(path, existing, content, error);
        }
        return Fail(error, folderPath, reason);
    }
    if (exists && (existing.st_uid != geteuid() || existing.st_gid != getegid())) {
        // Only root may give a file away; for anyone else the refusal is expected and the new
        // file stays their own, so the result is not checked.
        [[maybe_unused]] const int refused = fchown(fd, existing.st_uid, existing.st_gid);
    }
    bool replaced = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    if (replaced && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        replaced =
            linkat(fd, "", folder, savingName.c_str(), AT_EMPTY_PATH) == 0 ||
            linkat(AT_FDCWD, self.c_str(), folder, savingName.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    int reason = errno;
    if (close(fd) != 0 && replaced) {
        replaced = false;
        reason = errno;
    }
    if (replaced && renameat(folder, savingName.c_str(), folder, path.filename().c_str()) != 0) {
        replaced = false;
        reason = errno;
    }
    if (!replaced) {
        unlinkat(folder, savingName.c_str(), 0);
        close(folder);
        return Fail(error, path, reason);
    }
    fsync(folder);  // makes the rename itself durable
    close(folder);
    return true;
}

}  // namespace tmv14
