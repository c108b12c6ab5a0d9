/*
 * Records what a transaction does to its adapter as a list of steps and words each step for
 * display. The return values imitate a bus where sending succeeds and nothing replies, so a
 * transaction can run without a device while its steps are kept in call order.
 */
#include "cli/dry_run.h"

#include "model/hex_text.h"

namespace tmv14::cli {

std::string StepText(const DryRunStep& step) {
    switch (step.kind) {
        case DryRunStep::Kind::Send:
            return "send  " + HexBytes(step.report);
        case DryRunStep::Kind::ReadReply:
            return "read  the reply";
        case DryRunStep::Kind::Pause:
            return "pause " + std::to_string(step.pause.count()) + " ms";
    }
    return {};
}

std::uint32_t DryRunAdapter::ReadAdapterReport(AdapterHandle, std::uint32_t, std::uint8_t*,
                                               std::uint32_t) {
    steps_.push_back({DryRunStep::Kind::ReadReply, {}, {}});
    return 0;
}

std::uint32_t DryRunAdapter::WriteAdapterReport(AdapterHandle, std::uint32_t,
                                                const std::uint8_t* buffer, std::uint32_t length) {
    // The report's bytes are copied, since the step may outlive the caller's buffer.
    steps_.push_back({DryRunStep::Kind::Send, {buffer, buffer + length}, {}});
    return length;
}

void DryRunAdapter::Pause(std::chrono::milliseconds duration) {
    steps_.push_back({DryRunStep::Kind::Pause, {}, duration});
}

}  // namespace tmv14::cli
