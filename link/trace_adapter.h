#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "link/adapter.h"

namespace tmv14 {

// Passes every call on to another adapter and writes one line per call to a stream: a local
// time stamp to the millisecond, the handle, the operation and, for reports, the bytes in hex.
// The product id, asked before every report, is written only when it changes; a count only
// when it changes or another line came between, as a waiting loop asks it without end.
// This is what a user sends with a fault report. Only wrapped in when asked for; costs nothing
// otherwise.
class TracingAdapter final : public Adapter {
public:
    // `inner` and `out` must outlive the tracer; every line is flushed as it is written.
    TracingAdapter(Adapter& inner, std::ostream& out);

    AdapterHandle OpenAdapter() override;
    void CloseAdapter(AdapterHandle handle) override;
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe, std::uint8_t* buffer,
                                    std::uint32_t length) override;
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                     const std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t CountAdapters() override;
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override;
    void SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) override;
    bool AdapterGone(AdapterHandle handle) override;
    void Pause(std::chrono::milliseconds duration) override;

private:
    // Starts a line: time stamp and handle.
    std::ostream& Line(AdapterHandle handle);
    // A report line: "read pipe 1 8/8: 03 02 ...", `moved` of `length` bytes went, `bytes` shown.
    void Report(AdapterHandle handle, std::string_view operation, std::uint32_t pipe,
                std::uint32_t moved, std::uint32_t length, std::span<const std::uint8_t> bytes);

    Adapter& inner_;
    std::ostream& out_;
    std::optional<std::uint32_t> lastCount_;  // the count just traced, with no line since
    AdapterHandle lastProductHandle_ = nullptr;
    std::uint32_t lastProductId_ = 0;
};

}  // namespace tmv14
