/*
 * Implements the OpenSSL MD5 calls on Windows CNG. EVP_md5 returns one static marker that
 * EVP_DigestInit_ex checks for. Each context holds a single CNG hash handle, which init creates,
 * update feeds, and final or free destroys. EVP_Digest runs the three on a context on the stack.
 */
#include <windows.h>
// After <windows.h>, which it needs.
#include <bcrypt.h>

#include <algorithm>
#include <cstring>

#include "openssl/evp.h"

// An empty tag type: only its address, from EVP_md5, is ever compared.
struct EVP_MD {};
struct EVP_MD_CTX {
  BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {
constexpr unsigned int kMd5Size = 16;

// Opened once; the provider may be shared by any number of hashes on any thread.
BCRYPT_ALG_HANDLE Md5Provider() {
  // Built once on the first call, thread-safely under C++ static initialisation. A failed open is
  // kept as null, so every later init fails too.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return opened;
  }();
  return provider;
}

void CloseHash(EVP_MD_CTX* ctx) {
  if (ctx->hash) BCryptDestroyHash(ctx->hash);
  ctx->hash = nullptr;
}
}  // namespace

const EVP_MD* EVP_md5() {
  static const EVP_MD md5;
  return &md5;
}

EVP_MD_CTX* EVP_MD_CTX_new() { return new EVP_MD_CTX; }

void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  if (!ctx) return;
  CloseHash(ctx);
  delete ctx;
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE*) {
  // Dropping any hash already held lets a context be initialised again without leaking.
  CloseHash(ctx);
  if (type != EVP_md5() || !Md5Provider()) return 0;
  return BCryptCreateHash(Md5Provider(), &ctx->hash, nullptr, 0, nullptr, 0, 0) == 0 ? 1 : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, std::size_t count) {
  // BCryptHashData takes at most a ULONG at a time.
  auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
  while (count > 0) {
    // Feeds at most 1 GiB per call, so each part fits a ULONG: for example, 3 GiB goes in as three
    // 1 GiB calls. A count of 0 returns 1 with no call.
    const ULONG part = static_cast<ULONG>(std::min<std::size_t>(count, 1u << 30));
    if (BCryptHashData(ctx->hash, bytes, part, 0) != 0) return 0;
    bytes += part;
    count -= part;
  }
  return 1;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size) {
  // md must have room for 16 bytes. The hash is destroyed whether or not it finished, so another
  // digest needs init again.
  const bool done = BCryptFinishHash(ctx->hash, md, kMd5Size, 0) == 0;
  CloseHash(ctx);
  if (size) *size = done ? kMd5Size : 0;
  return done ? 1 : 0;
}

int EVP_Digest(const void* data, std::size_t count, unsigned char* md, unsigned int* size,
               const EVP_MD* type, ENGINE* impl) {
  EVP_MD_CTX ctx;
  const int done = EVP_DigestInit_ex(&ctx, type, impl) && EVP_DigestUpdate(&ctx, data, count) &&
                   EVP_DigestFinal_ex(&ctx, md, size);
  // Frees the hash when init succeeded but update failed, since final then never ran.
  CloseHash(&ctx);
  return done;
}
