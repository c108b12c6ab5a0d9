#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/adapter.h"

namespace tmv14::cli {

// What a transaction would do on the bus, step by step.
struct DryRunStep {
    enum class Kind { Send, ReadReply, Pause };
    Kind kind;
    std::vector<std::uint8_t> report;  // Send: the report as it would go out
    std::chrono::milliseconds pause{0};
};

// The step as write --dry-run shows it: "send  <report in hex>", "read  the reply" or
// "pause N ms".
std::string StepText(const DryRunStep& step);

// Stands in for an adapter while a transaction runs, so that its reports are recorded instead of
// sent: every report counts as sent in full, no reply ever arrives, pauses take no time. Only the
// product id is asked of the real adapter, for the report size.
class DryRunAdapter final : public Adapter {
public:
    explicit DryRunAdapter(Adapter& real) : real_(real) {}

    AdapterHandle OpenAdapter() override { return nullptr; }
    void CloseAdapter(AdapterHandle) override {}
    std::uint32_t ReadAdapterReport(AdapterHandle, std::uint32_t, std::uint8_t*,
                                    std::uint32_t) override;
    std::uint32_t WriteAdapterReport(AdapterHandle, std::uint32_t, const std::uint8_t* buffer,
                                     std::uint32_t length) override;
    std::uint32_t CountAdapters() override { return 0; }
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override {
        return real_.GetAdapterProductId(handle);
    }
    void SetAdapterReadTimeout(AdapterHandle, std::uint32_t) override {}
    bool AdapterGone(AdapterHandle) override { return false; }
    void Pause(std::chrono::milliseconds duration) override;

    const std::vector<DryRunStep>& Steps() const { return steps_; }

private:
    Adapter& real_;
    std::vector<DryRunStep> steps_;
};

}  // namespace tmv14::cli
