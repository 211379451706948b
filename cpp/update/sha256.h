// Sha256Hasher: a streaming SHA-256 (FIPS 180-4) for checking downloads
// against the digests their publishers give; no crypto library is linked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Update {

class Sha256Hasher {
 public:
  using Digest = std::array<unsigned char, 32>;

  Sha256Hasher();
  // Feeds the next bytes of the message; an empty range changes nothing.
  void feed(const void* data, std::size_t size);
  // Pads and returns the digest; the hasher is spent afterwards.
  Digest finish();

 private:
  void compress(const unsigned char* block);

  std::array<std::uint32_t, 8> state_;
  std::array<unsigned char, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t length_ = 0;  // bytes fed so far
};

// Lower-case hexadecimal, two digits a byte, in order.
std::string digestToHex(const unsigned char* bytes, std::size_t size);

}  // namespace Update
