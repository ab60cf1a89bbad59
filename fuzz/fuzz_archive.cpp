// Keyed archives and stored value trees read from damaged files: nil or a value, never a crash;
// what reads back writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/store/KeyedArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    kit::Value v = kit::KeyedUnarchiver::unarchiveObjectWithData(bytes);
    if (v.isNull()) return 0;
    std::string once = kit::KeyedArchiver::archivedData(v);
    if (kit::KeyedArchiver::archivedData(kit::KeyedUnarchiver::unarchiveObjectWithData(once)) != once) __builtin_trap();
    return 0;
}
