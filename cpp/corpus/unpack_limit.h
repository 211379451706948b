// The most bytes one extraction writes: far above the largest real source,
// so a damaged or hostile archive cannot fill the disk.
#pragma once

#include <cstdint>

namespace UnpackLimit {

constexpr std::uint64_t kMaxExtractedBytes = std::uint64_t{4} << 30;  // 4 GiB

std::uint64_t current();
// Tests lower the bound to reach it; 0 restores kMaxExtractedBytes.
void setForTesting(std::uint64_t bytes);

}  // namespace UnpackLimit
