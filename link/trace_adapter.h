#pragma once

#include <chrono>
#include <ostream>

#include "link/adapter.h"

namespace tmv14 {

// Passes every call on to `inner` and writes one line per report sent, reply read, open, close
// and pause to `out`: milliseconds since construction, the handle, and the bytes in hex.
class TracingAdapter final : public Adapter {
public:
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
    void Pause(std::chrono::milliseconds duration) override;

private:
    // Starts a line: the time stamp and the handle.
    std::ostream& Line(AdapterHandle handle);

    Adapter& inner_;
    std::ostream& out_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace tmv14
