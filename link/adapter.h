#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace tmv14 {

// An opened adapter as its driver keeps it. Callers treat handles as opaque values.
struct AdapterDevice {
    virtual ~AdapterDevice() = default;
};
// Opaque handle of an opened adapter; nullptr means no adapter.
using AdapterHandle = AdapterDevice*;

// Every report travels on this pipe.
inline constexpr std::uint32_t AdapterPipe = 1;

// The USB-to-I2C adapter: eight operations, all called from one thread. A driver owns every
// handle it returns; handles stay valid until CloseAdapter or the driver's destruction.
class Adapter {
public:
    virtual ~Adapter() = default;

    // Opens the first attached adapter. Returns its handle, or nullptr when none is attached.
    // While that adapter stays attached, a further call returns the same handle; once it is
    // gone, another handle or nullptr.
    virtual AdapterHandle OpenAdapter() = 0;

    // Releases `handle`. Does nothing for nullptr or a handle already closed.
    virtual void CloseAdapter(AdapterHandle handle) = 0;

    // Waits up to the read timeout for the next report on `pipe` and copies at most `length`
    // bytes of it into `buffer`. Returns the bytes copied; 0 on timeout, failure or nullptr.
    virtual std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                            std::uint8_t* buffer, std::uint32_t length) = 0;

    // Sends `length` bytes of `buffer` as one report. Any reply still queued from an earlier
    // report is discarded first, so the next read answers this report. Returns `length` on
    // success, fewer for a report sent short, 0 on failure, for length 0 or for nullptr.
    virtual std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                             const std::uint8_t* buffer, std::uint32_t length) = 0;

    // Number of adapters attached now.
    virtual std::uint32_t CountAdapters() = 0;

    // USB product id of the adapter behind `handle`; 0 for nullptr.
    virtual std::uint32_t GetAdapterProductId(AdapterHandle handle) = 0;

    // Sets how long ReadAdapterReport waits. Does nothing for nullptr.
    virtual void SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) = 0;

    // True once the adapter behind `handle` has been pulled out: a transfer failed because it
    // is gone, or it is no longer attached. False for nullptr and for a closed handle.
    virtual bool AdapterGone(AdapterHandle handle) = 0;

    // Blocks for `duration` between transfers; a simulated adapter may only record it.
    virtual void Pause(std::chrono::milliseconds duration) {
        std::this_thread::sleep_for(duration);
    }
};

}  // namespace tmv14
