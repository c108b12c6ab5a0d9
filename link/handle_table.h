#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "link/adapter.h"

namespace tmv14 {

// The handles a driver has given out, each an `Opened` device that tells by IsOpen() whether
// it is still open. Every handle stays allocated until the driver goes, so a new one never
// repeats an old value and a closed handle can never reach another adapter.
template <typename Opened>
class HandleTable {
public:
    // The device behind `handle`, open or closed; nullptr for a handle not given out here.
    Opened* Given(AdapterHandle handle) const {
        const auto found = std::ranges::find_if(
            given_, [handle](const auto& opened) { return opened.get() == handle; });
        return found != given_.end() ? found->get() : nullptr;
    }

    // The device behind `handle` while it is open; else nullptr.
    Opened* Live(AdapterHandle handle) const {
        Opened* opened = Given(handle);
        return opened && opened->IsOpen() ? opened : nullptr;
    }

    // The first open device that `wanted` accepts; else nullptr.
    template <typename Predicate>
    Opened* FindOpen(Predicate wanted) const {
        for (const auto& opened : given_) {
            if (opened->IsOpen() && wanted(*opened)) {
                return opened.get();
            }
        }
        return nullptr;
    }

    // Keeps `opened` for good and returns it, which is its handle.
    Opened* Add(std::unique_ptr<Opened> opened) {
        given_.push_back(std::move(opened));
        return given_.back().get();
    }

private:
    std::vector<std::unique_ptr<Opened>> given_;
};

}  // namespace tmv14
