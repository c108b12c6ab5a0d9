/*
 * Defines the list command, which prints each adapter that context.listAdapters() reports and
 * collects them in a JSON array.
 */
#include "cli/commands/list.h"

#include <nlohmann/json.hpp>

#include "cli/command_output.h"
#include "cli/commands/command.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// "0x3A70": a USB id as `list` shows it.
std::string IdText(std::uint32_t id) {
    return "0x" + HexDigits(id, 4);
}

std::string Help() {
    return "list the attached adapters";
}

std::function<ChosenCommand()> Options(CLI::App&) {
    // The command has no options of its own, so ListAdapters itself is what runs; `writes` keeps
    // its default of false.
    return [] { return ChosenCommand{ListAdapters}; };
}

}  // namespace

ExitCode ListAdapters(Context& context) {
    json document = {{"adapters", json::array()}};
    for (const AttachedAdapter& attached : context.listAdapters()) {
        // The ids start as null and are replaced only when the adapter reports them, so a reader
        // of the JSON finds both keys in each entry.
        json entry = {{"productId", nullptr},
                      {"vendorId", nullptr},
                      {"node", attached.node},
                      {"reportSize", attached.reportSize}};
        if (attached.productId) {
            entry["productId"] = *attached.productId;
        }
        if (attached.vendorId) {
            entry["vendorId"] = *attached.vendorId;
        }
        document["adapters"].push_back(entry);
        if (!context.json) {
            // Text shows "-" for an id that is null in the JSON.
            context.out << "product " << (attached.productId ? IdText(*attached.productId) : "-")
                        << "  vendor " << (attached.vendorId ? IdText(*attached.vendorId) : "-")
                        << "  " << attached.node << "  report size " << attached.reportSize << '\n';
        }
    }
    if (!context.json && document["adapters"].empty()) {
        context.out << (context.busStays ? "no I2C bus\n" : "no adapter attached\n");
    }
    return Finish(context, document, ExitCode::Success);
}

// Without extern this const would be local to the file and the command list could not link to it.
extern const Command ListCommand{"list", Help, Options};

}  // namespace tmv14::cli
