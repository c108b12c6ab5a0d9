#include "link/trace_adapter.h"

#include <ctime>
#include <iomanip>

namespace tmv14 {
namespace {

void WriteHex(std::ostream& out, const std::uint8_t* bytes, std::uint32_t count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (std::uint32_t i = 0; i < count; ++i) {
        out << ' ' << Digits[bytes[i] >> 4] << Digits[bytes[i] & 0x0F];
    }
}

}  // namespace

TracingAdapter::TracingAdapter(Adapter& inner, std::ostream& out) : inner_(inner), out_(out) {}

std::ostream& TracingAdapter::Line(AdapterHandle handle) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    out_ << stamp << '.' << std::setw(3) << std::setfill('0') << millis.count() << std::setfill(' ')
         << " handle " << static_cast<const void*>(handle) << ' ';
    return out_;
}

AdapterHandle TracingAdapter::OpenAdapter() {
    const AdapterHandle handle = inner_.OpenAdapter();
    Line(handle) << "open" << std::endl;
    return handle;
}

void TracingAdapter::CloseAdapter(AdapterHandle handle) {
    Line(handle) << "close" << std::endl;
    inner_.CloseAdapter(handle);
}

std::uint32_t TracingAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t read = inner_.ReadAdapterReport(handle, pipe, buffer, length);
    std::ostream& out = Line(handle);
    out << "read pipe " << pipe << ' ' << read << '/' << length << ':';
    WriteHex(out, buffer, read);
    out << std::endl;
    return read;
}

std::uint32_t TracingAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                 const std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t written = inner_.WriteAdapterReport(handle, pipe, buffer, length);
    std::ostream& out = Line(handle);
    out << "write pipe " << pipe << ' ' << written << '/' << length << ':';
    WriteHex(out, buffer, length);
    out << std::endl;
    return written;
}

std::uint32_t TracingAdapter::CountAdapters() {
    const std::uint32_t count = inner_.CountAdapters();
    Line(nullptr) << "count " << count << std::endl;
    return count;
}

std::uint32_t TracingAdapter::GetAdapterProductId(AdapterHandle handle) {
    const std::uint32_t productId = inner_.GetAdapterProductId(handle);
    // Asked before every report; one line per handle is enough.
    if (handle != lastProductHandle_ || productId != lastProductId_) {
        lastProductHandle_ = handle;
        lastProductId_ = productId;
        Line(handle) << "product " << std::hex << std::uppercase << std::setw(4)
                     << std::setfill('0') << productId << std::dec << std::nouppercase
                     << std::setfill(' ') << std::endl;
    }
    return productId;
}

void TracingAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    Line(handle) << "timeout " << milliseconds << " ms" << std::endl;
    inner_.SetAdapterReadTimeout(handle, milliseconds);
}

void TracingAdapter::Pause(std::chrono::milliseconds duration) {
    Line(nullptr) << "pause " << duration.count() << " ms" << std::endl;
    inner_.Pause(duration);
}

}  // namespace tmv14
