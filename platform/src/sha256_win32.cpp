#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <stdexcept>

#include "discsplit/platform/sha256.h"
#include "sha256_texts.h"

namespace discsplit {
namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

// Opened once and kept for the program's life: opening the provider costs more than hashing a
// small file, and a provider handle may be shared by threads.
BCRYPT_ALG_HANDLE Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE handle = nullptr;
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
      handle = nullptr;
    }
    return handle;
  }();
  if (provider == nullptr) throw std::runtime_error(Unavailable());
  return provider;
}

}  // namespace

struct Sha256::Impl {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~Impl() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
  }
  void Start() {
    if (!Succeeded(::BCryptCreateHash(Provider(), &hash, nullptr, 0, nullptr, 0, 0))) {
      hash = nullptr;
      throw std::runtime_error(Unavailable());
    }
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) { impl_->Start(); }

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::byte> bytes) {
  // BCryptHashData takes a ULONG count: feed a larger piece in parts.
  constexpr size_t MaxPiece = size_t{1} << 30;
  while (!bytes.empty()) {
    const size_t piece = bytes.size() < MaxPiece ? bytes.size() : MaxPiece;
    auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
    if (!Succeeded(::BCryptHashData(impl_->hash, data, static_cast<ULONG>(piece), 0))) {
      throw std::runtime_error(Failed());
    }
    bytes = bytes.subspan(piece);
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  const NTSTATUS status = ::BCryptFinishHash(impl_->hash, reinterpret_cast<PUCHAR>(digest.data()),
                                             static_cast<ULONG>(digest.size()), 0);
  // A finished hash object cannot be fed again.
  ::BCryptDestroyHash(impl_->hash);
  impl_->hash = nullptr;
  if (!Succeeded(status)) throw std::runtime_error(Failed());
  impl_->Start();
  return digest;
}

}  // namespace discsplit
