#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tmv14 {

// USB product ids of the known adapters.
namespace ProductId {
inline constexpr std::uint32_t Small70 = 0x3A70;
inline constexpr std::uint32_t Small71 = 0x3A71;
inline constexpr std::uint32_t Large73 = 0x3A73;
inline constexpr std::uint32_t SmallC4 = 0x3AC4;
}  // namespace ProductId

// How a product asks whether a device answers at an address.
enum class ProbeForm {
    ReadRequest,  // a 2-byte read request; the read reply's count says whether it answered
    Write,        // a 2-byte write; the write reply's status says whether it answered
};

// What the program knows of one adapter product.
struct AdapterProduct {
    std::uint32_t productId;
    std::uint32_t reportSize;  // every report and reply, the enable report included
    bool i2cAlwaysOn;          // has no I2C switch: no enable report is sent
    ProbeForm probe;
};

inline constexpr AdapterProduct KnownProducts[] = {
    {ProductId::Small70, 8, false, ProbeForm::ReadRequest},
    {ProductId::Small71, 8, false, ProbeForm::ReadRequest},
    {ProductId::Large73, 64, false, ProbeForm::Write},
    {ProductId::SmallC4, 8, true, ProbeForm::ReadRequest},
};

// The largest and the smallest report of the known products.
constexpr std::size_t LargestReportSize() {
    return std::ranges::max(KnownProducts, {}, &AdapterProduct::reportSize).reportSize;
}
constexpr std::size_t SmallestReportSize() {
    return std::ranges::min(KnownProducts, {}, &AdapterProduct::reportSize).reportSize;
}

// The known product with `productId`, or nullptr for any other id.
constexpr const AdapterProduct* FindProduct(std::uint32_t productId) {
    for (const AdapterProduct& product : KnownProducts) {
        if (product.productId == productId) {
            return &product;
        }
    }
    return nullptr;
}

}  // namespace tmv14
