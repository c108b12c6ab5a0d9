/*
 * Works through a plan in which each row names one gateway and its settings. CommissionPlan loads
 * the plan, opens the optional record and hands both to PlanRun, which keeps the rows the record
 * does not have as verified. For each row, Run announces it, lets Bench do a turn, has Conclude
 * record and print the result, and then goes on, repeats the row or quits. Rows are held as
 * pointers into the plan, so the plan must outlive the run unchanged.
 */
#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/adapter_session.h"
#include "cli/bench.h"
#include "cli/command_output.h"
#include "cli/commission.h"
#include "cli/commission_record.h"
#include "cli/plan.h"
#include "model/language.h"
#include "model/terminal_text.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// What comes after a gateway: the same row again, the next row, or the end of the run.
enum class Then { SameRow, NextRow, Quit };

// What an answer to the question after a failure asks for; none for an answer that is none.
std::optional<Then> ChoiceOf(std::string answer) {
    // Blanks go wherever they stand, and so does the carriage return of a CRLF line end. An answer
    // of " S\r" becomes "s" and skips the row; an empty one tries again; "x" matches no list,
    // gives no value, and the question is put once more.
    std::erase_if(answer, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
    // This works on single bytes, so a letter encoded in several bytes keeps its case and has to
    // be listed in both forms below. The cast to unsigned char is needed because tolower is
    // undefined for negative values.
    std::ranges::transform(answer, answer.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (std::string_view again : {"", "r", "retry", "again", "e", "erneut"}) {
        if (answer == again) {
            return Then::SameRow;
        }
    }
    for (std::string_view skip : {"s", "skip", "ü", "\xc3\x9c", "u", "überspringen"}) {
        if (answer == skip) {
            return Then::NextRow;
        }
    }
    for (std::string_view quit : {"q", "quit", "b", "beenden"}) {
        if (answer == quit) {
            return Then::Quit;
        }
    }
    return std::nullopt;
}

// A plan's rows taken in turn at the bench, each reported on the record before it is printed.
class PlanRun {
public:
    // Sorts the plan's rows by what the record says. A row verified with the same bytes is left
    // out, a row never verified goes into `left_`, and one verified with other bytes goes into
    // both `left_` and `changed_`. Plan order is kept, since Run takes `left_` from front to back.
    PlanRun(Context& context, const Plan& plan, std::optional<CommissionRecord>& record)
        : context_(context), plan_(plan), record_(record), bench_(context) {
        for (const PlanRow& row : plan.rows) {
            // Without a record `found` is only a placeholder; the test of `record` below comes
            // first, so the placeholder is never compared or read.
            const auto found = record ? record->Verified().find(row.label)
                                      : std::map<std::string, std::string>::const_iterator();
            if (!record || found == record->Verified().end()) {
                left_.push_back(&row);
            } else if (found->second != HexBytes(row.block)) {
                // The .cfg changed since: what the gateway got is not what the plan says now.
                changed_.push_back({&row, found->second});
                left_.push_back(&row);
            }
        }
    }

    ExitCode Run() {
        if (left_.empty()) {
            return Finished();
        }
        for (const auto& [row, recorded] : changed_) {
            Say({"line " + RowName(*row) + ": its gateway got " + recorded +
                     ", its .cfg now gives " + HexBytes(row->block) + ": it is done again",
                 "Zeile " + RowName(*row) + ": sein Gateway bekam " + recorded +
                     ", seine .cfg ergibt jetzt " + HexBytes(row->block) +
                     ": es kommt noch einmal"});
        }
        // Fewer rows left than the plan has means an earlier run verified some. With five rows and
        // three left, the message names the first of the three and the share "2/5".
        if (left_.size() < plan_.rows.size()) {
            Say({"going on at line " + RowName(*left_.front()) + ": the record has " +
                     RecordedShare() + " as verified",
                 "weiter in Zeile " + RowName(*left_.front()) + ": das Protokoll hat " +
                     RecordedShare() + " als verifiziert"});
        }
        // An adapter that is never swapped can serve one row at most, so a longer run is refused
        // here, before the first write, and not left waiting after it.
        if (context_.adaptersFixed && left_.size() > 1) {
            json document;
            return Finish(context_, document, ExitCode::Usage,
                          std::to_string(left_.size()) +
                              " gateways to go, but the simulated adapter is never swapped; "
                              "--simulate=bench=LIST simulates a bench of adapters");
        }
        std::optional<ExitCode> ended;
        Announce(*left_.front());
        // Only a continued run needs this; a run with the whole plan ahead has no earlier gateway
        // that could still be connected.
        if (left_.size() < plan_.rows.size()) {
            AwaitGatewayInPlaceGone(*left_.front());
        }
        // `next` moves only after a success or a skip, so trying again simply goes round with the
        // same row. The loop ends when the rows run out, when `ended` holds a code, or when a stop
        // was asked for.
        for (std::size_t next = 0; next < left_.size() && !ended && !StopAsked(context_);) {
            const PlanRow& row = *left_[next];
            if (!bench_.AwaitAdapter()) {
                break;
            }
            // The row's address goes along with its block, so the turn is given the address the
            // plan has for this row as well as the settings.
            const BenchTurn turn = bench_.Take(row.block, row.address);
            // Conclude comes before the stop check, so a gateway that was finished just as the
            // stop arrived is still recorded and printed.
            ended = Conclude(row, turn);
            if (ended || turn.stopped || StopAsked(context_)) {
                context_.adapter.CloseAdapter(turn.connected.handle);
                break;
            }
            // The outcome is set at this point: Conclude gives a code when it is missing, and a
            // stopped turn has left the loop already.
            const Then then =
                *turn.outcome == ExitCode::Success ? Then::NextRow : AskAfter(row, turn);
            if (then == Then::Quit && !StopAsked(context_)) {
                ended = *turn.outcome;  // Ctrl-C at the question ends as Ctrl-C does elsewhere
            } else if (then == Then::NextRow && ++next < left_.size()) {
                // The next row is announced before the wait, so that the person knows which
                // gateway to fetch while the current one is being disconnected.
                Announce(*left_[next]);
                if (!bench_.AwaitNext(turn.connected, left_[next]->address)) {
                    // Ends the loop without setting `ended`, which leaves Summary to choose the
                    // exit code.
                    next = left_.size();
                }
            }
            // The adapter stays open during the question and the wait, because AwaitNext still
            // works with this turn's connection.
            context_.adapter.CloseAdapter(turn.connected.handle);
        }
        return Summary(ended);
    }

private:
    // Records and prints what the turn came to; ends the run when it cannot go on.
    std::optional<ExitCode> Conclude(const PlanRow& row, const BenchTurn& turn) {
        if (turn.stopped) {
            return std::nullopt;
        }
        if (!turn.outcome) {
            json document;
            return Finish(context_, document, ExitCode::Usage, std::string(NotConfirmed));
        }
        // Every finished attempt counts, so a row that fails twice and then succeeds adds three to
        // the tally but only one to the verified rows.
        tally_.Count(*turn.outcome);
        const std::optional<I2cAddress> gateway = turn.connected.gateway;
        const RecordRow line{row.label,
                             LocalTime(),
                             turn.adapter,
                             gateway ? AddressText(*gateway) : std::string(),
                             HexBytes(row.block),
                             BlockLine(row.block, context_.language),
                             std::string(OutcomeName(*turn.outcome))};
        std::string error;
        // The row must be on the record before anything is printed. If it cannot be, the run ends
        // here, because going on would leave a gateway that a later run does not know about; the
        // message says what its outcome was.
        if (record_ && !record_->Append(line, error)) {
            json document;
            return Finish(context_, document, ExitCode::FileError,
                          error + "; " + row.label + "'s gateway came to " + line.outcome +
                              " but is not recorded");
        }
        // Reached only once a record, where there is one, has taken the row, so `verified_` never
        // runs ahead of it. A success moves the run to the next row, so no row is entered twice.
        if (*turn.outcome == ExitCode::Success) {
            verified_.push_back(&row);
        }
        if (context_.json) {
            json document = line.Json();
            document["line"] = row.line;
            document["exitCode"] = static_cast<int>(*turn.outcome);
            // By default dump throws on text that is not valid UTF-8. The label comes from the
            // user's plan, so bad bytes are replaced instead of ending the run after the gateway
            // was written.
            context_.out << document.dump(-1, ' ', false, json::error_handler_t::replace)
                         << std::endl;
        } else {
            context_.out << line.time << "  " << EscapeForTerminal(row.label) << "  "
                         << (gateway ? line.address : std::string("-   ")) << "  " << line.outcome
                         << std::endl;
        }
        return std::nullopt;
    }

    // A gateway still connected when a run goes on may be the one the run before did last: it
    // must go before the next row is written, or the next row's settings would land on it.
    void AwaitGatewayInPlaceGone(const PlanRow& next) {
        const auto inPlace = bench_.GatewayInPlace(next.address);
        if (!inPlace) {
            return;
        }
        Say({"a gateway is connected already, perhaps the one done last: disconnect it first",
             "ein Gateway ist schon angeschlossen, vielleicht das zuletzt erledigte: zuerst "
             "abklemmen"});
        bench_.AwaitNext(*inPlace, next.address);
        context_.adapter.CloseAdapter(inPlace->handle);
    }

    // Asks until the answer can be understood, the input ends or a stop comes. Both of the latter
    // give Quit, and Run tells them apart by the stop flag: a stop leaves `ended` unset, while a
    // real quit ends with the failure's own code.
    Then AskAfter(const PlanRow& row, const BenchTurn& turn) {
        if (!context_.ask) {
            return Then::Quit;
        }
        const std::string what = "tmv14ctl: " + EscapeForTerminal(row.label) + ": " +
                                 std::string(ExitCodeMeaning(*turn.outcome)) + ". ";
        const LanguageTexts question{
            "Enter tries again, s skips this gateway, q quits: ",
            "Eingabe versucht es erneut, ü überspringt dieses Gateway, b beendet: "};
        while (true) {
            const auto answer = context_.ask(what + std::string(question(context_.language)));
            if (!answer || StopAsked(context_)) {
                return Then::Quit;
            }
            if (const auto choice = ChoiceOf(*answer)) {
                return *choice;
            }
        }
    }

    // The end for a record that already has every row as verified: no adapter is touched, and the
    // counts are simply the plan's size.
    ExitCode Finished() {
        const std::size_t rows = plan_.rows.size();
        if (context_.json) {
            json document = {{"planRows", rows}, {"verified", rows}, {"finished", true}};
            return Finish(context_, document, ExitCode::Success);
        }
        const std::string share = std::to_string(rows) + "/" + std::to_string(rows);
        Say({"the record has " + share + " rows as verified: the plan is finished",
             "das Protokoll hat " + share + " Zeilen als verifiziert: der Plan ist fertig"});
        return ExitCode::Success;
    }

    ExitCode Summary(std::optional<ExitCode> ended) {
        const std::size_t rows = plan_.rows.size();
        // Rows verified before the run plus those verified in it. With five rows, three of them
        // left at the start and two verified since, this is 5 - 3 + 2 = 4, which prints as "4/5".
        const std::size_t verified = rows - left_.size() + verified_.size();
        const bool finished = verified == rows;
        // A code that ended the run early wins over the rest. Otherwise a complete plan is a
        // success even if a stop came at the end, a stop comes next, and what remains is a plan
        // with skipped rows.
        ExitCode code = ended.value_or(finished              ? ExitCode::Success
                                       : StopAsked(context_) ? ExitCode::Interrupted
                                                             : ExitCode::SomeGatewaysFailed);
        if (context_.json) {
            json document = {{"planRows", rows}, {"verified", verified}, {"finished", finished}};
            tally_.AddTo(document);
            document["exitCode"] = static_cast<int>(code);
            context_.out << document.dump(-1, ' ', false, json::error_handler_t::replace)
                         << std::endl;
        } else {
            context_.out << tally_.Line() << '\n';
        }
        const std::string share = std::to_string(verified) + "/" + std::to_string(rows);
        if (finished) {
            Say({share + " rows verified: the plan is finished",
                 share + " Zeilen verifiziert: der Plan ist fertig"});
        } else if (const PlanRow* first = FirstLeft()) {
            Say({share + " rows verified; the next is line " + RowName(*first),
                 share + " Zeilen verifiziert; die nächste ist Zeile " + RowName(*first)});
        }
        return code;
    }

    // Finds the first row in plan order that still needs its gateway, which may be a skipped one
    // in the middle and not the row after the last one written. Rows are compared by pointer, as
    // both lists point into the same plan.
    const PlanRow* FirstLeft() const {
        for (const PlanRow* row : left_) {
            if (std::ranges::find(verified_, row) == verified_.end()) {
                return row;
            }
        }
        return nullptr;
    }

    // "2/5": the rows the record had as verified when the run began, of all.
    std::string RecordedShare() const {
        return std::to_string(plan_.rows.size() - left_.size()) + "/" +
               std::to_string(plan_.rows.size());
    }

    static std::string RowName(const PlanRow& row) {
        return std::to_string(row.line) + " (" + EscapeForTerminal(row.label) + ")";
    }

    // What the person at the bench does next, before the bench waits for it.
    void Announce(const PlanRow& row) {
        const std::string named =
            EscapeForTerminal(row.label) + " (" + EscapeForTerminal(row.configName) + ")";
        Say({"next: " + named + ": connect its gateway",
             "als Nächstes: " + named + ": sein Gateway anschließen"});
    }

    // A word for the person at the bench, in the user's language.
    void Say(const std::array<std::string, 2>& texts) {
        context_.err << "tmv14ctl: " << texts[context_.language == LanguageGerman ? 1 : 0] << '\n';
    }

    Context& context_;
    const Plan& plan_;
    // A reference to the caller's optional; it is empty when the user named no record, so each use
    // tests it first.
    std::optional<CommissionRecord>& record_;
    Bench bench_;
    Tally tally_;
    std::vector<const PlanRow*> left_;  // the rows not verified when the run began
    std::vector<std::pair<const PlanRow*, std::string>> changed_;  // verified with other bytes
    std::vector<const PlanRow*> verified_;  // of those, the ones verified since
};

}  // namespace

ExitCode CommissionPlan(Context& context, const std::filesystem::path& planPath,
                        const std::optional<std::filesystem::path>& recordPath) {
    json document;
    std::vector<std::string> problems;
    // The plan is loaded completely before the bench starts, and its faults are collected in a
    // list, so the user sees them together while no gateway has been written.
    const auto plan = LoadPlan(planPath, problems);
    if (!plan) {
        if (context.json) {
            document["problems"] = problems;
        } else {
            for (const std::string& problem : problems) {
                context.err << "tmv14ctl: " << EscapeForTerminal(problem, std::string::npos)
                            << '\n';
            }
        }
        return Finish(context, document, ExitCode::FileError,
                      "nothing written: the plan has " + std::to_string(problems.size()) +
                          (problems.size() == 1 ? " fault" : " faults"));
    }
    std::string error;
    std::optional<CommissionRecord> record =
        recordPath ? CommissionRecord::Open(*recordPath, *plan, error) : std::nullopt;
    // An empty record has two meanings: no path was given, or opening failed. Only the second is
    // an error, which is why the path is tested too.
    if (recordPath && !record) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    if (record && !record->Dropped().empty()) {
        context.err << "tmv14ctl: " << recordPath->string()
                    << ": its last line was cut short, never reported, and is dropped: "
                    << EscapeForTerminal(record->Dropped()) << '\n';
    }
    return PlanRun(context, *plan, record).Run();
}

}  // namespace tmv14::cli
