#include <openssl/evp.h>

#include <stdexcept>

#include "discsplit/platform/sha256.h"
#include "sha256_texts.h"

namespace discsplit {

struct Sha256::Impl {
  EVP_MD_CTX* context = nullptr;
  ~Impl() { EVP_MD_CTX_free(context); }
  void Start() {
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error(Unavailable());
    }
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  impl_->context = EVP_MD_CTX_new();
  if (impl_->context == nullptr) throw std::runtime_error(Unavailable());
  impl_->Start();
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  // Fails only when out of memory or on a misuse, which would make every digest after it wrong.
  if (EVP_DigestUpdate(impl_->context, bytes.data(), bytes.size()) != 1) {
    throw std::runtime_error(Failed());
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  unsigned length = 0;
  if (EVP_DigestFinal_ex(impl_->context, reinterpret_cast<unsigned char*>(digest.data()),
                         &length) != 1 ||
      length != digest.size()) {
    throw std::runtime_error(Failed());
  }
  impl_->Start();
  return digest;
}

}  // namespace discsplit
