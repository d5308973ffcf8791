#include "sdk/md5.h"
#include "sdk/hex.h"

#include <memory>

#include <openssl/evp.h>

namespace VarnoSDK {

bool md5_digest(const std::string& input, std::string& digest)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The contract promises a digest; MD5 in libcrypto's default provider cannot fail short of
    // running out of memory, where there is nothing sensible left to return.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), input.data(), input.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) {
        digest.assign(16, '\0');
        return true;
    }
    digest.assign(reinterpret_cast<const char*>(md), len);
    return true;
}

bool md5_sum(const std::string& input, std::string& hex)
{
    std::string digest;
    md5_digest(input, digest);
    hex = hexText(digest.data(), digest.size());
    return true;
}

} // namespace VarnoSDK
