/*
 * Declares the commands with their options and links each to the function that carries it out.
 * Nothing is executed during parsing: the CLI11 callback of the named command only stores a
 * callable in ChosenCommand, with notes on whether it writes and why it is refused. The caller
 * runs it later with a Context, once the connection is settled. Option values live in shared
 * structs that the callables co-own, while the CLI::Option pointers belong to the app, so the app
 * has to outlive the run.
 */
#include "cli/subcommands.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "cli/block_text.h"
#include "cli/commission.h"

namespace tmv14::cli {
namespace {

// Refuses a command's own option; checked when the command runs, so the faults of the options
// every command shares are told first.
ExitCode RefuseOption(const std::string& message) {
    std::cerr << "tmv14ctl: " << message << '\n';
    return ExitCode::Usage;
}

// Builds the exit status from the enum so the help of write and commission follows a change of its
// value.
std::string StrictHelp() {
    return "refuse a .cfg with a value outside its list (exit " +
           std::to_string(static_cast<int>(ExitCode::FileError)) + ") instead of a warning";
}

void AddList(CLI::App& app, ChosenCommand& chosen) {
    // The callback keeps a reference to the caller's ChosenCommand, which therefore has to live
    // until parsing is over.
    app.add_subcommand("list", "list the attached adapters")->callback([&chosen] {
        chosen.run = ListAdapters;
    });
}

void AddScan(CLI::App& app, ChosenCommand& chosen) {
    app.add_subcommand("scan", "connect and print the gateway's 7-bit I2C address")
        ->callback([&chosen] { chosen.run = ScanGateway; });
}

void AddRead(CLI::App& app, ChosenCommand& chosen) {
    CLI::App* read =
        app.add_subcommand("read", "print " + RegisterBlockText() + " in bytes and in words");
    // CLI11 fills this string after AddRead has returned, so a local variable would be gone by
    // then. The shared pointer keeps it alive until the command has run.
    auto saveTo = std::make_shared<std::string>();
    CLI::Option* save = read->add_option("--save", *saveTo, "also save the settings as a .cfg file")
                            ->type_name("FILE.cfg");
    const auto run = [saveTo, save](Context& context) {
        // The count tells an option given with an empty name from one left out; only the first is
        // refused, and the second prints without saving.
        if (save->count() > 0 && saveTo->empty()) {
            return RefuseOption("--save needs a file name");
        }
        return ReadGateway(context, save->count() > 0
                                        ? std::optional<std::filesystem::path>(*saveTo)
                                        : std::nullopt);
    };
    read->callback([&chosen, run] { chosen.run = run; });
}

void AddWrite(CLI::App& app, ChosenCommand& chosen) {
    CLI::App* write = app.add_subcommand(
        "write", "write settings from a .cfg file or settings forms, with a read-back check");
    struct Given {
        WriteRequest request;
        std::string file, f1, f2;
    };
    auto given = std::make_shared<Given>();
    CLI::Option* file =
        write->add_option("file", given->file, "configuration file")->type_name("FILE.cfg");
    CLI::Option* f1 =
        write->add_option("--f1", given->f1, "Function 1 settings")->type_name("SETTINGS");
    CLI::Option* f2 = write
                          ->add_option("--f2", given->f2,
                                       "Function 2 settings (without it Function 2 stays as it is)")
                          ->type_name("SETTINGS");
    // A file and forms can't be combined, and --f2 alone is refused by the parser. Giving no
    // source at all still parses, so the run callable checks for that.
    file->excludes(f1)->excludes(f2);
    f2->needs(f1);
    write->add_flag("--dry-run", given->request.dryRun,
                    "print the difference and the reports of the write, write nothing");
    write->add_flag("--strict", given->request.strict, StrictHelp());
    const auto run = [given, file, f1, f2](Context& context) {
        if (file->count() == 0 && f1->count() == 0) {
            return RefuseOption("write needs FILE.cfg or --f1 SETTINGS");
        }
        WriteRequest request = given->request;
        if (file->count() > 0) {
            request.file = given->file;
        } else {
            // Only the forms the user gave are set, which leaves an absent --f2 distinct from an
            // empty one.
            request.function1Form = given->f1;
            if (f2->count() > 0) {
                request.function2Form = given->f2;
            }
        }
        return WriteGateway(context, request);
    };
    write->callback([&chosen, run, given] {
        chosen.run = run;
        // Read inside the callback because the flag has its value only after parsing. A dry run
        // counts as not writing, so it needs no consent on a shared bus.
        chosen.writes = !given->request.dryRun;
    });
}

void AddVerify(CLI::App& app, ChosenCommand& chosen) {
    CLI::App* verify =
        app.add_subcommand("verify", "compare the gateway with a .cfg file; 1 when it differs");
    auto file = std::make_shared<std::string>();
    verify->add_option("file", *file, "configuration file")->required()->type_name("FILE.cfg");
    verify->callback([&chosen, file] {
        // Captures the shared pointer by value, since this callable outlives the callback that
        // creates it. The writes flag keeps its default of false.
        chosen.run = [file](Context& context) { return VerifyGateway(context, *file); };
    });
}

void AddDecode(CLI::App& app, ChosenCommand& chosen) {
    CLI::App* decode = app.add_subcommand("decode", "four register bytes in words, offline");
    auto bytes = std::make_shared<std::vector<std::string>>();
    decode->add_option("bytes", *bytes, RegisterBlockText(" to ") + " in hex")
        ->required()
        ->expected(RegisterBlockSize)
        ->type_name(RegisterByteNames());
    decode->callback([&chosen, bytes] {
        chosen.run = [bytes](Context& context) { return DecodeBytes(context, *bytes); };
    });
}

void AddEncode(CLI::App& app, ChosenCommand& chosen) {
    CLI::App* encode = app.add_subcommand("encode", "settings forms to register bytes, offline");
    struct Given {
        std::string f1, f2;
    };
    auto given = std::make_shared<Given>();
    encode->add_option("--f1", given->f1, "Function 1 settings")->required()->type_name("SETTINGS");
    CLI::Option* f2 =
        encode->add_option("--f2", given->f2, "Function 2 settings (without it: 00 00)")
            ->type_name("SETTINGS");
    const auto run = [given, f2](Context& context) {
        return EncodeForms(context, given->f1,
                           f2->count() > 0 ? std::optional(given->f2) : std::nullopt);
    };
    encode->callback([&chosen, run] { chosen.run = run; });
}

void AddCommission(CLI::App& app, ChosenCommand& chosen) {
    CLI::App* commission = app.add_subcommand(
        "commission", "write and verify a .cfg on one gateway after another, until Ctrl-C");
    struct Given {
        std::string file;
        int count = 0;
        bool strict = false;
    };
    auto given = std::make_shared<Given>();
    commission->add_option("file", given->file, "configuration file")
        ->required()
        ->type_name("FILE.cfg");
    CLI::Option* count =
        commission->add_option("--count", given->count, "stop after N adapters")->type_name("N");
    commission->add_flag("--strict", given->strict, StrictHelp());
    const auto run = [given, count](Context& context) {
        // Without --count the limit is nullopt, not the stored 0, and the loop runs until it is
        // stopped.
        return Commission(context, given->file,
                          count->count() > 0 ? std::optional(given->count) : std::nullopt,
                          given->strict);
    };
    commission->callback([&chosen, run, given, count] {
        chosen.run = run;
        chosen.writes = true;
        // The count test spares the default 0 when the option is absent; an explicit --count=0 is
        // refused. Recording the reason instead of throwing lets faults in the shared options be
        // told first, yet stops the run before the adapter is opened.
        if (count->count() > 0 && given->count < 1) {
            chosen.refused = "--count: N must be 1 or more";
        }
    });
}

}  // namespace

void AddCommands(CLI::App& app, ChosenCommand& chosen) {
    // The list deduces a single function pointer type, so each entry needs the same signature. Its
    // order is also the order in which the help shows the commands.
    for (const auto add :
         {AddList, AddScan, AddRead, AddWrite, AddVerify, AddDecode, AddEncode, AddCommission}) {
        add(app, chosen);
    }
}

}  // namespace tmv14::cli
