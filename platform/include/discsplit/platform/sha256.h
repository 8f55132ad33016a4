#pragma once
// SHA-256 from the system's own library (OpenSSL's libcrypto on POSIX, CNG on Windows), which
// uses the processor's SHA instructions where it has them.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace discsplit {

using Sha256Digest = std::array<std::byte, 32>;

// Fed in pieces; Finish hands the digest and starts over, so one hasher serves many files.
class Sha256 {
 public:
  Sha256();  // throws std::runtime_error when the system has no SHA-256
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::byte> bytes);
  [[nodiscard]] Sha256Digest Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// 64 lowercase hex digits.
[[nodiscard]] inline std::string HexDigest(const Sha256Digest& digest) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const std::byte b : digest) {
    hex += Digits[std::to_integer<unsigned>(b) >> 4];
    hex += Digits[std::to_integer<unsigned>(b) & 0xFu];
  }
  return hex;
}

}  // namespace discsplit
