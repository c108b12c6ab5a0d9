/*
 * Turns CSV text into records and turns fields back into one CSV line. Parsing drops a byte-order
 * mark, checks the text for UTF-8, settles the separator and then runs a reader over the text
 * once, whose methods share one position and one line counter. The first failure fills the
 * caller's error and ends the parse without a table, so no partial result gets out. Writing a line
 * is independent of the reader and keeps no state.
 */
#include "model/csv_table.h"

#include <algorithm>

#include "model/terminal_text.h"

namespace tmv14 {
namespace {

// The separator the first line with anything on it uses: semicolons when they outnumber commas
// outside quotes.
char SeparatorOf(std::string_view text) {
    // Leading line breaks go first, or the loop would stop on an empty first line. For text of
    // nothing else the search gives npos, which min cuts down to the size.
    text.remove_prefix(std::min(text.find_first_not_of("\r\n"), text.size()));
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            // A doubled quote flips this twice and so leaves it unchanged.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            commas += c == ',' ? 1 : 0;
            semicolons += c == ';' ? 1 : 0;
        }
    }
    // A tie goes to the comma: "a;b,c" has one of each and is split at ','.
    return semicolons > commas ? ';' : ',';
}

bool IsLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// Reads records off the text, counting its lines.
class CsvReader {
public:
    CsvReader(std::string_view text, char separator) : text_(text), separator_(separator) {}

    bool Read(std::vector<CsvRecord>& records, CsvError& error) {
        while (at_ < text_.size()) {
            // The line is taken before reading, since line breaks in the record move line_ on.
            CsvRecord record{line_, {}};
            if (!ReadRecord(record.fields, error)) {
                return false;
            }
            // An empty line arrives as a record with one empty field, so this drops it too; its
            // line has been counted by then.
            if (std::ranges::any_of(record.fields, [](const auto& f) { return !f.empty(); })) {
                records.push_back(std::move(record));
            }
        }
        return true;
    }

private:
    // One record, up to and past its line break.
    bool ReadRecord(std::vector<std::string>& fields, CsvError& error) {
        while (true) {
            std::string field;
            if (!ReadField(field, error)) {
                return false;
            }
            fields.push_back(std::move(field));
            if (at_ >= text_.size()) {
                return true;
            }
            if (text_[at_] == separator_) {
                // The loop then reads another field even at the end of the text, so "a," gives two
                // fields, the second empty.
                ++at_;
                continue;
            }
            SkipLineBreak();
            return true;
        }
    }

    // On success at_ is left on a separator, a line break or the end of the text, which is what
    // ReadRecord tests next.
    bool ReadField(std::string& field, CsvError& error) {
        if (at_ < text_.size() && text_[at_] == '"') {
            return ReadQuoted(field, error);
        }
        while (at_ < text_.size() && text_[at_] != separator_ && !IsLineBreak(text_[at_])) {
            if (text_[at_] == '"') {
                return Fail(error, line_, "a quote inside a field that does not start with one");
            }
            field += text_[at_++];
        }
        return true;
    }

    bool ReadQuoted(std::string& field, CsvError& error) {
        // Kept because line_ moves on inside the field, while an unclosed quote is reported where
        // it was opened.
        const int opened = line_;
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Has to be tested before the single quote, which would end the field here: "a""b" in
            // quotes reads as a"b.
            if (c == '"' && at_ + 1 < text_.size() && text_[at_ + 1] == '"') {
                field += '"';
                at_ += 2;
            } else if (c == '"') {
                ++at_;
                if (at_ < text_.size() && text_[at_] != separator_ && !IsLineBreak(text_[at_])) {
                    return Fail(error, line_, "text after a closing quote");
                }
                return true;
            } else if (IsLineBreak(c)) {
                // CR LF and CR inside a field are stored as LF.
                field += '\n';
                SkipLineBreak();
            } else {
                field += c;
                ++at_;
            }
        }
        return Fail(error, opened, "a quote opened here is never closed");
    }

    // Past one CR LF, LF or CR.
    void SkipLineBreak() {
        // Expects at_ to be on a CR or LF. CR LF is passed as a pair so that it counts as one
        // line.
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
            ++at_;
        }
        ++at_;
        ++line_;
    }

    static bool Fail(CsvError& error, int line, std::string message) {
        error = {line, std::move(message)};
        return false;
    }

    // A view, so the text has to outlive the reader.
    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
    int line_ = 1;
};

// The first line of `text` that is no UTF-8.
int FirstLineNotUtf8(std::string_view text) {
    // Lines count from 1, which leaves 0 to mean that no bad line was found; ParseCsv uses the
    // result as its condition.
    int line = 1;
    for (std::size_t start = 0; start < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!IsUtf8(text.substr(start, end - start))) {
            return line;
        }
        start = end + 1;
    }
    return 0;
}

}  // namespace

std::optional<CsvTable> ParseCsv(std::string_view text, CsvError& error,
                                 std::optional<char> separator) {
    // Left in place, the mark would become part of the first field, and a quoted first field would
    // be refused for a quote in its middle.
    if (text.starts_with(Utf8ByteOrderMark)) {
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    if (const int line = FirstLineNotUtf8(text)) {
        error = {line, "not UTF-8 text (save the table as CSV in UTF-8)"};
        return std::nullopt;
    }
    CsvTable table{separator.value_or(SeparatorOf(text)), {}};
    if (!CsvReader(text, table.separator).Read(table.records, error)) {
        return std::nullopt;
    }
    return table;
}

std::string CsvLine(const std::vector<std::string>& fields, char separator) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        const bool quote =
            field.find_first_of(std::string{separator, '"', '\n', '\r'}) != std::string::npos ||
            field.starts_with(' ') || field.ends_with(' ');
        if (i > 0) {
            line += separator;
        }
        if (!quote) {
            line += field;
            continue;
        }
        line += '"';
        for (const char c : field) {
            // Doubling lets ReadQuoted tell a quote in the field from the closing one.
            line += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        line += '"';
    }
    return line + "\r\n";
}

}  // namespace tmv14
