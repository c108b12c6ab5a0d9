#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tmv14 {

// One record of a CSV file and the line it starts on (1 for the first), which a quoted field with
// line breaks can make differ from its place among the records.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

// A CSV file as spreadsheets write it: fields split by `separator`, a field in double quotes
// holding separators, line breaks and doubled quotes, records ending in CR LF, LF or CR.
// Records whose fields are all empty are left out.
struct CsvTable {
    char separator = ',';
    std::vector<CsvRecord> records;
};

// What starts a UTF-8 file that says so, as spreadsheets want it.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Why a CSV file was refused, and the line where it was.
struct CsvError {
    int line = 0;
    std::string message;
};

// The records of `text`, which is UTF-8 with or without a byte-order mark. Without `separator`
// it is ';' when the first line that holds anything has more semicolons than commas outside
// quotes (as spreadsheets set to German write it), else ','. Text after a closing quote, a quote
// in an unquoted field, a quote left open and bytes that are no UTF-8 are refused, with the line.
std::optional<CsvTable> ParseCsv(std::string_view text, CsvError& error,
                                 std::optional<char> separator = std::nullopt);

// `fields` as one record of a file split by `separator`, ending in CR LF; a field holding the
// separator, a quote, a line break or blanks at either end is quoted.
std::string CsvLine(const std::vector<std::string>& fields, char separator);

}  // namespace tmv14
