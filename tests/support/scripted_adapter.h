#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "link/adapter.h"

// An adapter that hands out the replies a test queues, records every report written, and
// reports a chosen product. Reads with nothing queued time out (0). A reply's bytes are copied
// in full even when its count is smaller, as a device may leave bytes it never counted.
class ScriptedAdapter final : public tmv14::Adapter {
public:
    struct Reply {
        std::vector<std::uint8_t> bytes;
        std::uint32_t count;  // what the read returns, at most bytes.size()
    };

    explicit ScriptedAdapter(std::uint32_t productId) : productId_(productId) {}

    std::deque<Reply> replies;
    std::vector<std::vector<std::uint8_t>> writes;
    // What each read found in the caller's buffer before the reply was copied in.
    std::vector<std::vector<std::uint8_t>> readBuffers;
    std::uint32_t shortenWritesBy = 0;
    int pauses = 0;
    bool gone = false;                 // what AdapterGone answers
    std::uint32_t adapterCount = 1;    // what CountAdapters says, whatever OpenAdapter gave
    std::function<void()> onTransfer;  // runs as each report is written or read

    tmv14::AdapterHandle OpenAdapter() override { return &device_; }
    void CloseAdapter(tmv14::AdapterHandle) override {}
    std::uint32_t ReadAdapterReport(tmv14::AdapterHandle, std::uint32_t, std::uint8_t* buffer,
                                    std::uint32_t length) override {
        readBuffers.emplace_back(buffer, buffer + length);
        if (onTransfer) {
            onTransfer();
        }
        if (replies.empty()) {
            return 0;
        }
        Reply reply = std::move(replies.front());
        replies.pop_front();
        for (std::size_t i = 0; i < reply.bytes.size() && i < length; ++i) {
            buffer[i] = reply.bytes[i];
        }
        return std::min({reply.count, static_cast<std::uint32_t>(reply.bytes.size()), length});
    }
    std::uint32_t WriteAdapterReport(tmv14::AdapterHandle, std::uint32_t,
                                     const std::uint8_t* buffer, std::uint32_t length) override {
        writes.emplace_back(buffer, buffer + length);
        if (onTransfer) {
            onTransfer();
        }
        return length > shortenWritesBy ? length - shortenWritesBy : 0;
    }
    std::uint32_t CountAdapters() override { return adapterCount; }
    std::uint32_t GetAdapterProductId(tmv14::AdapterHandle) override { return productId_; }
    void SetAdapterReadTimeout(tmv14::AdapterHandle, std::uint32_t) override {}
    bool AdapterGone(tmv14::AdapterHandle) override { return gone; }
    void Pause(std::chrono::milliseconds) override { ++pauses; }

    tmv14::AdapterHandle Handle() { return &device_; }

private:
    std::uint32_t productId_;
    tmv14::AdapterDevice device_;
};
