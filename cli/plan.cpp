/*
 * Reads a commissioning plan from a CSV file into rows that each carry a ready register block.
 * LoadPlan reads the text, lets ReadTable split it and settle the separator, finds the columns by
 * name and hands each record below the header to one PlanReader, which loads the .cfg files named.
 * Faults of the file itself end the load at once, while faults of rows are collected, the first of
 * each bad row. A plan comes back only if this call added no problem, so a returned plan has at
 * least one row and none was left out.
 */
#include "cli/plan.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "cli/config_input.h"
#include "link/connection_options.h"
#include "model/csv_table.h"
#include "model/terminal_text.h"

namespace tmv14::cli {
namespace {

// A building has hundreds of gateways, not megabytes of them; more is the wrong file.
constexpr std::size_t LargestPlan = 4 * 1024 * 1024;

enum class Column { Label, Config, Address };

struct ColumnName {
    Column column;
    std::array<std::string_view, 2> names;  // English, German
};

constexpr std::array<ColumnName, 3> ColumnNames{{
    {Column::Label, {"label", "bezeichnung"}},
    {Column::Config, {"config", "konfiguration"}},
    {Column::Address, {"address", "adresse"}},
}};

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    // tolower is undefined for most negative values, so bytes above 127 must arrive as unsigned
    // char.
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

// Only blanks and tabs go; line ends inside the text stay, which lets Take notice a label that
// spans lines.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Where each named column stands in the header.
std::map<Column, std::size_t> ColumnsOf(const std::vector<std::string>& header) {
    std::map<Column, std::size_t> found;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string name = Lowered(Trimmed(header[i]));
        for (const ColumnName& column : ColumnNames) {
            if (std::ranges::find(column.names, name) != column.names.end()) {
                // try_emplace keeps the first match, so with two columns named label the left one
                // counts.
                found.try_emplace(column.column, i);
            }
        }
    }
    return found;
}

std::optional<std::string> ReadPlanText(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::is_regular_file(status)) {
        error = std::filesystem::exists(status) ? "not a file" : "no such plan file";
        return std::nullopt;
    }
    if (std::filesystem::file_size(path, ec) > LargestPlan) {
        error = "larger than a plan can be (4 MiB)";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (!in.is_open() || in.bad()) {
        error = "cannot be read";
        return std::nullopt;
    }
    return text;
}

// What a .cfg of the plan gives, read once however many rows name it.
struct LoadedConfig {
    std::optional<RegisterBlock> block;
    std::string problem;  // why there is none
};

// Reads the plan's rows, checking each and collecting what is wrong with them.
class PlanReader {
public:
    PlanReader(Plan& plan, std::vector<std::string>& problems) : plan_(plan), problems_(problems) {}

    void Take(const CsvRecord& record, const std::map<Column, std::size_t>& columns) {
        const std::string where = plan_.path.string() + ":" + std::to_string(record.line) + ": ";
        const auto field = [&](Column column) {
            const auto found = columns.find(column);
            // A missing column, or a record too short to reach it, reads as empty, which the
            // checks below treat as left out.
            return found != columns.end() && found->second < record.fields.size()
                       ? Trimmed(record.fields[found->second])
                       : std::string();
        };
        PlanRow row{record.line, field(Column::Label), field(Column::Config), {}, std::nullopt};
        if (row.label.empty()) {
            problems_.push_back(where + "no label");
            return;
        }
        const std::string named = "\"" + EscapeForTerminal(row.label) + "\": ";
        if (row.label.find_first_of("\r\n") != std::string::npos) {
            // The record keeps a row a line; the terminal shows a label on one.
            problems_.push_back(where + named + "a label on more than one line");
            return;
        }
        // The label counts as taken from here on, even if a later check rejects this row, so a
        // second row using it is still reported.
        if (!labels_.insert(row.label).second) {
            problems_.push_back(where + named + "the label is on an earlier row too");
            return;
        }
        if (row.configName.empty()) {
            problems_.push_back(where + named + "no .cfg named");
            return;
        }
        // The address is optional: an empty cell leaves `row.address` unset, and only a cell that
        // has text must parse.
        if (const std::string address = field(Column::Address); !address.empty()) {
            std::string error;
            row.address = ParseBusAddress(address, error);
            if (!row.address) {
                // Told of the column, not of the command-line option that says the same.
                constexpr std::string_view Option = "--address: ";
                problems_.push_back(
                    where + named + "address " +
                    (error.starts_with(Option) ? error.substr(Option.size()) : error));
                return;
            }
        }
        const LoadedConfig& config = Load(row.configName);
        if (!config.block) {
            problems_.push_back(where + named + config.problem);
            return;
        }
        row.block = *config.block;
        plan_.rows.push_back(std::move(row));
    }

private:
    // Loads a .cfg on first use and keeps the result under the name as written in the plan.
    // Failures are kept too, so ten rows naming one bad file give ten problems but one load. The
    // returned reference stays valid because std::map does not move its elements when others are
    // added.
    const LoadedConfig& Load(const std::string& name) {
        const auto known = configs_.find(name);
        if (known != configs_.end()) {
            return known->second;
        }
        LoadedConfig loaded;
        std::vector<std::string> outside;
        // Names are relative to the plan's folder, not the working directory; an absolute name
        // replaces the folder when joined.
        const std::filesystem::path path = plan_.path.parent_path() / name;
        const auto settings = LoadConfigFile(path, loaded.problem, &outside);
        // Named as the plan names it: the plan's folder is known already.
        if (loaded.problem.starts_with(path.string() + ": ")) {
            // With a plan in site/, "site/a.cfg: cannot be read" becomes "a.cfg: cannot be read".
            loaded.problem.replace(0, path.string().size(), name);
        }
        // Values that a single write may accept with a warning refuse the plan here; only the
        // first of them is named.
        if (settings && !outside.empty()) {
            loaded.problem = name + ": " + outside.front();
        } else if (settings) {
            loaded.block = EncodeRegisterBlock(*settings);
        }
        return configs_.emplace(name, std::move(loaded)).first->second;
    }

    Plan& plan_;
    std::vector<std::string>& problems_;
    std::set<std::string> labels_;
    std::map<std::string, LoadedConfig> configs_;
};

bool NamesTheColumns(const std::map<Column, std::size_t>& columns) {
    return columns.contains(Column::Label) && columns.contains(Column::Config);
}

// The plan's table; when its header names the columns only with the other separator (a note
// in the header with more commas than the semicolons between the columns), that one.
std::optional<CsvTable> ReadTable(std::string_view text, CsvError& malformed) {
    auto table = ParseCsv(text, malformed);
    // The second parse is tried only when the first header lacks a needed column, and is used only
    // if its own header has both. Otherwise the first table is returned, so LoadPlan reports the
    // header. For example, "label;config;note, a, b, c" has three commas and two semicolons: split
    // at commas its first cell is "label;config;note", which names no column, while split at
    // semicolons label and config are found.
    if (table && !table->records.empty() && !NamesTheColumns(ColumnsOf(table->records[0].fields))) {
        CsvError ignored;
        auto other = ParseCsv(text, ignored, table->separator == ',' ? ';' : ',');
        if (other && !other->records.empty() &&
            NamesTheColumns(ColumnsOf(other->records[0].fields))) {
            return other;
        }
    }
    return table;
}

}  // namespace

std::optional<Plan> LoadPlan(const std::filesystem::path& path,
                             std::vector<std::string>& problems) {
    // The caller's list may already hold problems, so success is judged by what this call adds.
    const std::size_t before = problems.size();
    std::string error;
    const auto text = ReadPlanText(path, error);
    if (!text) {
        problems.push_back(path.string() + ": " + error);
        return std::nullopt;
    }
    CsvError malformed;
    const auto table = ReadTable(*text, malformed);
    if (!table) {
        problems.push_back(path.string() + ":" + std::to_string(malformed.line) + ": " +
                           malformed.message);
        return std::nullopt;
    }
    Plan plan{path, table->separator, {}};
    if (table->records.empty()) {
        problems.push_back(path.string() +
                           ": empty; its first line names the columns label and "
                           "config");
        return std::nullopt;
    }
    const CsvRecord& header = table->records.front();
    const auto columns = ColumnsOf(header.fields);
    if (!NamesTheColumns(columns)) {
        problems.push_back(path.string() + ":" + std::to_string(header.line) +
                           ": the header names no label and config columns, between commas or "
                           "semicolons");
        return std::nullopt;
    }
    PlanReader reader(plan, problems);
    for (auto record = std::next(table->records.begin()); record != table->records.end();
         ++record) {
        reader.Take(*record, columns);
    }
    // Only said when no row was faulty; otherwise the rows' own problems explain the empty plan.
    if (plan.rows.empty() && problems.size() == before) {
        problems.push_back(path.string() + ": no gateway below the header");
    }
    if (problems.size() != before) {
        return std::nullopt;
    }
    return plan;
}

}  // namespace tmv14::cli
