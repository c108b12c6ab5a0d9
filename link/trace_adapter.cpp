#include "link/trace_adapter.h"

#include <cinttypes>
#include <cstdio>

namespace tmv14 {
namespace {

void WriteHex(std::ostream& out, const std::uint8_t* bytes, std::uint32_t count) {
    char text[4];
    for (std::uint32_t i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, " %02X", bytes[i]);
        out << text;
    }
}

}  // namespace

TracingAdapter::TracingAdapter(Adapter& inner, std::ostream& out)
    : inner_(inner), out_(out), start_(std::chrono::steady_clock::now()) {}

std::ostream& TracingAdapter::Line(AdapterHandle handle) {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%10.3f ms  0x%" PRIxPTR "  ", ms,
                  reinterpret_cast<std::uintptr_t>(handle));
    return out_ << stamp;
}

AdapterHandle TracingAdapter::OpenAdapter() {
    const AdapterHandle handle = inner_.OpenAdapter();
    Line(handle) << "open" << (handle ? "" : ": no adapter") << '\n';
    return handle;
}

void TracingAdapter::CloseAdapter(AdapterHandle handle) {
    Line(handle) << "close\n";
    inner_.CloseAdapter(handle);
}

std::uint32_t TracingAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t count = inner_.ReadAdapterReport(handle, pipe, buffer, length);
    std::ostream& line = Line(handle) << "read  " << count << '/' << length << ':';
    WriteHex(line, buffer, count);
    line << '\n' << std::flush;
    return count;
}

std::uint32_t TracingAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                 const std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t count = inner_.WriteAdapterReport(handle, pipe, buffer, length);
    std::ostream& line = Line(handle) << "write " << count << '/' << length << ':';
    WriteHex(line, buffer, length);
    line << '\n' << std::flush;
    return count;
}

std::uint32_t TracingAdapter::CountAdapters() {
    return inner_.CountAdapters();
}

std::uint32_t TracingAdapter::GetAdapterProductId(AdapterHandle handle) {
    return inner_.GetAdapterProductId(handle);
}

void TracingAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    inner_.SetAdapterReadTimeout(handle, milliseconds);
}

void TracingAdapter::Pause(std::chrono::milliseconds duration) {
    Line(nullptr) << "pause " << duration.count() << " ms\n";
    inner_.Pause(duration);
}

}  // namespace tmv14
