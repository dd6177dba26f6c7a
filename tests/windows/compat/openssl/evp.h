// The few OpenSSL digest calls the portable tests make, on the system's own MD5 (CNG, in
// bcrypt.dll): their reference digest in the Windows build, which has no OpenSSL. Only MD5.
#pragma once

#include <cstddef>

#define EVP_MAX_MD_SIZE 64

struct ENGINE;
struct EVP_MD;
struct EVP_MD_CTX;

const EVP_MD* EVP_md5();

// Each returns 1 on success and 0 on failure, as OpenSSL's do.
int EVP_Digest(const void* data, std::size_t count, unsigned char* md, unsigned int* size,
               const EVP_MD* type, ENGINE* impl);
EVP_MD_CTX* EVP_MD_CTX_new();
void EVP_MD_CTX_free(EVP_MD_CTX* ctx);
int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl);
int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, std::size_t count);
int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* size);
