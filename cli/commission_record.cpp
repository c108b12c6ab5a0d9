/*
 * Keeps a CSV file of what a plan's run did to each gateway, so that a later run can go on from
 * it. Open locks the file, reads it and has Take start a new record or check an old one, mend its
 * last line and collect the verified rows. Append then adds one row at a time and flushes it to
 * the disk before it returns. The file descriptor carries both the lock and the append mode, and
 * belongs to the CommissionRecord.
 */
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

// The order is shared with RecordRow::Fields, and Json pairs the two by index, so a column has to
// be added or moved in both places.
const std::vector<std::string> RecordHeader{"label",     "time",     "adapter", "address",
                                            "registers", "settings", "outcome"};

std::string SystemWords(int error) {
    return std::strerror(error);
}

// write may take only part of the bytes: of 100 it may accept 60, and the loop goes on with the
// other 40. On failure errno is set for the caller's message, with EIO standing in when write
// returned 0 and gave no reason.
bool WriteWhole(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;  // Ctrl-C waits for the row
        }
        if (written <= 0) {
            errno = written == 0 ? EIO : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Reads from an explicit offset until a read returns 0, so the file position plays no part. No
// value means a failed read, with errno left for the caller.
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

// Counted from 0, so label is 0 and registers is 4; it has to follow when the header changes.
constexpr std::size_t RegistersColumn = 4;  // of RecordHeader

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
    // A gateway without an address is null in JSON, while the CSV row keeps an empty field.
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
      verified_(std::move(other.verified_)),
      dropped_(std::move(other.dropped_)) {}

CommissionRecord::~CommissionRecord() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::optional<CommissionRecord> CommissionRecord::Open(const std::filesystem::path& path,
                                                       const Plan& plan, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = path.string() + ": " + SystemWords(errno);
        return std::nullopt;
    }
    // The object takes the descriptor before the first check, so each early return below closes
    // it.
    CommissionRecord record(fd, path, plan.separator);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path.string() + ": not a file";
        return std::nullopt;
    }
    // The lock comes before the reading, so that no other run can add rows between the two. It
    // does not wait: a second run is refused at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = path.string() + ": another run is writing this record";
        return std::nullopt;
    }
    const auto text = ReadWhole(fd);
    if (!text) {
        error = path.string() + ": " + SystemWords(errno);
        return std::nullopt;
    }
    if (!record.Take(*text, plan, error)) {
        return std::nullopt;
    }
    return record;
}

// Begins an empty record. The descriptor is in append mode, so after the truncation the header
// lands at the start of the file.
bool CommissionRecord::Start(std::string& error) {
    const std::string header = std::string(Utf8ByteOrderMark) + CsvLine(RecordHeader, separator_);
    if (::ftruncate(fd_, 0) != 0 || !WriteWhole(fd_, header) || ::fsync(fd_) != 0 ||
        !SyncFolderOf(path_)) {
        error = path_.string() + ": " + SystemWords(errno);
        return false;
    }
    return true;
}

// Brings the file into a state that rows can be appended to, then collects the verified ones. A
// file that is no record is refused before anything in it is changed.
bool CommissionRecord::Take(const std::string& text, const Plan& plan, std::string& error) {
    const std::string name = path_.string() + ":";
    // Empty, or a header a crash cut short.
    if ((std::string(Utf8ByteOrderMark) + CsvLine(RecordHeader, separator_)).starts_with(text)) {
        return Start(error);
    }
    // Only a record's own rows are ever completed or cut, so the header is checked first.
    const std::size_t whole = text.rfind('\n') + 1;  // 0 when there is no line end
    CsvError malformed;
    const auto head = ParseCsv(std::string_view(text).substr(0, whole), malformed);
    if (!head || head->records.empty() || head->records.front().fields != RecordHeader) {
        const std::string header = CsvLine(RecordHeader, ',');
        error = name + " not the record of a plan's run (its first line is not " +
                header.substr(0, header.size() - 2) + ")";
        return false;
    }
    // The file's own separator replaces the plan's, so that appended rows match those already
    // there.
    separator_ = head->separator;
    std::string kept = text;
    if (whole < text.size()) {
        const auto tail = ParseCsv(std::string_view(text).substr(whole), malformed, separator_);
        // The tail counts as a full row that lacks only its line end when it parses to one record
        // with all the columns and a known outcome in the last.
        const bool wholeRow = tail && tail->records.size() == 1 &&
                              tail->records[0].fields.size() == RecordHeader.size() &&
                              IsOutcomeName(tail->records[0].fields.back());
        // A row is printed only once it is on the disk: one cut short was never reported.
        if (!wholeRow) {
            dropped_ = text.substr(whole);
            kept.resize(whole);
        }
        // A full row gets its line end; anything else is cut off. If the last line end is byte 249
        // of 300, `whole` is 250, the file shrinks to 250 bytes and the other 50 go to `dropped_`.
        // `kept` follows the file in both cases.
        if ((wholeRow ? !WriteWhole(fd_, "\r\n") : ::ftruncate(fd_, whole) != 0) ||
            ::fsync(fd_) != 0) {
            error = name + " " + SystemWords(errno);
            return false;
        }
        kept += wholeRow ? "\r\n" : "";
    }
    const auto table = ParseCsv(kept, malformed, separator_);
    if (!table) {
        error = name + std::to_string(malformed.line) + ": " + malformed.message;
        return false;
    }
    // Starts behind the header, which the check above has shown to be there.
    for (auto row = std::next(table->records.begin()); row != table->records.end(); ++row) {
        const std::string& label = row->fields.front();
        if (std::ranges::none_of(plan.rows, [&](const PlanRow& r) { return r.label == label; })) {
            error = name + std::to_string(row->line) + ": \"" + EscapeForTerminal(label) +
                    "\" is no row of " + plan.path.string() + ": the record is another plan's";
            return false;
        }
        if (row->fields.size() == RecordHeader.size() &&
            row->fields.back() == OutcomeName(ExitCode::Success)) {
            // Rows are read in file order, so when a gateway was verified again after its settings
            // changed, the later registers replace the earlier ones.
            verified_[label] = row->fields[RegistersColumn];
        }
    }
    return true;
}

bool CommissionRecord::Append(const RecordRow& row, std::string& error) {
    if (!WriteWhole(fd_, CsvLine(row.Fields(), separator_)) || ::fsync(fd_) != 0) {
        error = path_.string() + ": " + SystemWords(errno);
        return false;
    }
    return true;
}

}  // namespace tmv14::cli
