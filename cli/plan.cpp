#include "cli/plan.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>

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
    std::ranges::transform(lowered, lowered.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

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

// Checks one row and adds it to the plan, or says what is wrong with it in `problems`.
void TakeRow(const CsvRecord& record, const std::map<Column, std::size_t>& columns, Plan& plan,
             std::vector<std::string>& problems) {
    const std::string where = plan.path.string() + ":" + std::to_string(record.line) + ": ";
    const auto field = [&](Column column) {
        const auto found = columns.find(column);
        return found != columns.end() && found->second < record.fields.size()
                   ? Trimmed(record.fields[found->second])
                   : std::string();
    };
    PlanRow row{record.line, field(Column::Label), field(Column::Config), {}, std::nullopt};
    if (row.label.empty()) {
        problems.push_back(where + "no label");
        return;
    }
    const std::string named = "\"" + EscapeForTerminal(row.label) + "\": ";
    if (std::ranges::any_of(plan.rows, [&](const PlanRow& r) { return r.label == row.label; })) {
        problems.push_back(where + named + "the label is on an earlier row too");
        return;
    }
    if (row.configName.empty()) {
        problems.push_back(where + named + "no .cfg named");
        return;
    }
    if (const std::string address = field(Column::Address); !address.empty()) {
        std::string error;
        row.address = ParseBusAddress(address, error);
        if (!row.address) {
            problems.push_back(where + named + error);
            return;
        }
    }
    std::string error;
    std::vector<std::string> outside;
    const std::filesystem::path config = plan.path.parent_path() / row.configName;
    const auto settings = LoadConfigFile(config, error, &outside);
    if (!settings) {
        // Named as the plan names it: the plan's folder is known already.
        if (error.starts_with(config.string() + ": ")) {
            error.replace(0, config.string().size(), row.configName);
        }
        problems.push_back(where + named + error);
        return;
    }
    if (!outside.empty()) {
        problems.push_back(where + named + outside.front());
        return;
    }
    row.block = EncodeRegisterBlock(*settings);
    plan.rows.push_back(std::move(row));
}

}  // namespace

std::optional<Plan> LoadPlan(const std::filesystem::path& path,
                             std::vector<std::string>& problems) {
    const std::size_t before = problems.size();
    std::string error;
    const auto text = ReadPlanText(path, error);
    if (!text) {
        problems.push_back(path.string() + ": " + error);
        return std::nullopt;
    }
    CsvError malformed;
    const auto table = ParseCsv(*text, malformed);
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
    if (!columns.contains(Column::Label) || !columns.contains(Column::Config)) {
        problems.push_back(path.string() + ":" + std::to_string(header.line) +
                           ": the header names no label and config columns");
        return std::nullopt;
    }
    for (auto record = std::next(table->records.begin()); record != table->records.end();
         ++record) {
        TakeRow(*record, columns, plan, problems);
    }
    if (plan.rows.empty() && problems.size() == before) {
        problems.push_back(path.string() + ": no gateway below the header");
    }
    if (problems.size() != before) {
        return std::nullopt;
    }
    return plan;
}

}  // namespace tmv14::cli
