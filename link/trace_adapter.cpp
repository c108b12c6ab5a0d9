/*
 * Wraps an Adapter and traces the calls passed through it without changing their arguments or
 * results. Calls that return something are forwarded first, so the line can show the outcome;
 * close, timeout and pause are written first, so their line is out before the inner call starts.
 * Line begins every trace line and also forgets the last count, which ties CountAdapters to all
 * other methods.
 */
#include "link/trace_adapter.h"

#include <ctime>
#include <iomanip>

#include "model/hex_text.h"

namespace tmv14 {

TracingAdapter::TracingAdapter(Adapter& inner, std::ostream& out) : inner_(inner), out_(out) {}

std::ostream& TracingAdapter::Line(AdapterHandle handle) {
    lastCount_.reset();
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part below a second: 1234567 ms since the epoch gives 567.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // setw lasts for one output but setfill stays, so the fill is put back to a space. 7 ms prints
    // as "007".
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

void TracingAdapter::Report(AdapterHandle handle, std::string_view operation, std::uint32_t pipe,
                            std::uint32_t moved, std::uint32_t length,
                            std::span<const std::uint8_t> bytes) {
    std::ostream& out = Line(handle);
    out << operation << " pipe " << pipe << ' ' << moved << '/' << length << ':';
    if (!bytes.empty()) {
        out << ' ' << HexBytes(bytes);
    }
    out << std::endl;
}

std::uint32_t TracingAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t read = inner_.ReadAdapterReport(handle, pipe, buffer, length);
    // Shows only the bytes that arrived, so the inner adapter's count must not exceed `length`. A
    // read that times out with nothing prints "0/" and the length, with no bytes.
    Report(handle, "read", pipe, read, length, {buffer, read});
    return read;
}

std::uint32_t TracingAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                 const std::uint8_t* buffer, std::uint32_t length) {
    const std::uint32_t written = inner_.WriteAdapterReport(handle, pipe, buffer, length);
    // Shows the whole report offered, even when less was written; the shortfall is visible in the
    // counts, such as 7/8.
    Report(handle, "write", pipe, written, length, {buffer, length});
    return written;
}

std::uint32_t TracingAdapter::CountAdapters() {
    const std::uint32_t count = inner_.CountAdapters();
    // An empty lastCount_ differs from every number, so the first count is written even when it is
    // 0.
    if (lastCount_ != count) {
        Line(nullptr) << "count " << count << std::endl;
        // Must come after Line, which resets lastCount_; set earlier, it would be lost and every
        // poll would write a line.
        lastCount_ = count;
    }
    return count;
}

std::uint32_t TracingAdapter::GetAdapterProductId(AdapterHandle handle) {
    const std::uint32_t productId = inner_.GetAdapterProductId(handle);
    // Asked before every report; one line per handle is enough.
    if (handle != lastProductHandle_ || productId != lastProductId_) {
        // Only the latest pair is remembered, so calls alternating between two handles write a
        // line each time. Unlike the count, it is not reset by other lines.
        lastProductHandle_ = handle;
        lastProductId_ = productId;
        Line(handle) << "product " << HexDigits(productId, 4) << std::endl;
    }
    return productId;
}

void TracingAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    Line(handle) << "timeout " << milliseconds << " ms" << std::endl;
    inner_.SetAdapterReadTimeout(handle, milliseconds);
}

bool TracingAdapter::AdapterGone(AdapterHandle handle) {
    const bool gone = inner_.AdapterGone(handle);
    // Asked while waiting for an unplug too: only the answer that changes things is worth a line.
    if (gone) {
        Line(handle) << "gone" << std::endl;
    }
    return gone;
}

void TracingAdapter::Pause(std::chrono::milliseconds duration) {
    // A pause belongs to no handle, hence the null one. The stamp marks its start.
    Line(nullptr) << "pause " << duration.count() << " ms" << std::endl;
    inner_.Pause(duration);
}

}  // namespace tmv14
