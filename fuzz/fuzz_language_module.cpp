// A language module from hostile bytes: the reader refuses or reads it, and never reads
// past its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ui/language_module.h"

using namespace tmv14;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The fuzzer's own buffer of exactly `size` bytes, so that a read past the end is caught.
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto module = LanguageModule::Parse(bytes)) {
        for (unsigned id = 130; id <= 180; ++id) {
            module->Text(id).size();
        }
    }
    return 0;
}
