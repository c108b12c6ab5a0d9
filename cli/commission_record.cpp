#include "cli/commission_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "cli/exit_codes.h"
#include "model/csv_table.h"
#include "model/terminal_text.h"

namespace tmv14::cli {
namespace {

const std::vector<std::string> RecordHeader{"label",     "time",     "adapter", "address",
                                            "registers", "settings", "outcome"};

// Spreadsheets take a CSV for UTF-8 only when it starts with the mark.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string JoinedHeader() {
    std::string joined;
    for (const std::string& name : RecordHeader) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return joined;
}

std::string SystemWords(int error) {
    return std::strerror(error);
}

bool WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;  // Ctrl-C waits for the row
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> ReadWhole(int fd) {
    std::string text;
    std::array<char, 65536> buffer;
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
}

// A new file's name is on the disk only once its folder is flushed too.
bool SyncFolderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

std::vector<std::string> RecordRow::Fields() const {
    return {label, time, adapter, address, registers, settings, outcome};
}

nlohmann::json RecordRow::Json() const {
    nlohmann::json row;
    const std::vector<std::string> fields = Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        row[RecordHeader[i]] = fields[i];
    }
    if (address.empty()) {
        row["address"] = nullptr;
    }
    return row;
}

CommissionRecord::CommissionRecord(int fd, std::filesystem::path path, char separator)
    : fd_(fd), path_(std::move(path)), separator_(separator) {}

CommissionRecord::CommissionRecord(CommissionRecord&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      separator_(other.separator_),
      verified_(std::move(other.verified_)) {}

CommissionRecord::~CommissionRecord() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<CommissionRecord> CommissionRecord::Open(const std::filesystem::path& path,
                                                       const Plan& plan, std::string& error) {
    const std::string name = path.string() + ": ";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = name + SystemWords(errno);
        return std::nullopt;
    }
    CommissionRecord record(fd, path, plan.separator);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = name + "not a file";
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = name + "another run is writing this record";
        return std::nullopt;
    }
    auto text = ReadWhole(fd);
    if (!text) {
        error = name + SystemWords(errno);
        return std::nullopt;
    }
    const std::string header = std::string(ByteOrderMark) + CsvLine(RecordHeader, plan.separator);
    // Rows end in a line break and are written whole; what follows the last break was never
    // reported. Only a record's own rows are ever cut, so the header is checked first.
    const std::size_t whole = text->rfind('\n') == std::string::npos ? 0 : text->rfind('\n') + 1;
    const bool tornHeader = whole == 0 && header.starts_with(*text);
    const std::string notARecord =
        name + "not the record of a plan's run (its first line is not " + JoinedHeader() + ")";
    if (whole == 0 && !text->empty() && !tornHeader) {
        error = notARecord;
        return std::nullopt;
    }
    std::optional<CsvTable> table;
    if (whole > 0) {
        CsvError malformed;
        table = ParseCsv(std::string_view(*text).substr(0, whole), malformed);
        if (!table) {
            error = name + std::to_string(malformed.line) + ": " + malformed.message;
            return std::nullopt;
        }
        if (table->records.empty() || table->records.front().fields != RecordHeader) {
            error = notARecord;
            return std::nullopt;
        }
        record.separator_ = table->separator;
    }
    if (whole < text->size() && (::ftruncate(fd, static_cast<off_t>(whole)) != 0 || ::fsync(fd))) {
        error = name + SystemWords(errno);
        return std::nullopt;
    }
    if (whole == 0) {
        if (!WriteWhole(fd, header) || ::fsync(fd) != 0 || !SyncFolderOf(path)) {
            error = name + SystemWords(errno);
            return std::nullopt;
        }
        return record;
    }
    for (auto row = std::next(table->records.begin()); row != table->records.end(); ++row) {
        const std::string& label = row->fields.front();
        if (std::ranges::none_of(plan.rows, [&](const PlanRow& r) { return r.label == label; })) {
            error = name + std::to_string(row->line) + ": \"" + EscapeForTerminal(label) +
                    "\" is no row of " + plan.path.string() + ": the record is another plan's";
            return std::nullopt;
        }
        if (row->fields.size() == RecordHeader.size() &&
            row->fields.back() == OutcomeName(ExitCode::Success)) {
            record.verified_.insert(label);
        }
    }
    return record;
}

bool CommissionRecord::Append(const RecordRow& row, std::string& error) {
    if (!WriteWhole(fd_, CsvLine(row.Fields(), separator_)) || ::fsync(fd_) != 0) {
        error = path_.string() + ": " + SystemWords(errno);
        return false;
    }
    return true;
}

}  // namespace tmv14::cli
