/*
 * Computes SHA-256 by streaming bytes through one OpenSSL EVP context, which the constructor
 * allocates and starts, update feeds, and finish reads out and restarts for the next digest.
 */
#include "platform/Sha256.h"

#include "base/Error.h"

#include <openssl/evp.h>

namespace ledra::platform {

struct Sha256::State {
    EVP_MD_CTX* ctx = nullptr;
    ~State() { EVP_MD_CTX_free(ctx); }
    void start() {
        if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1)
            throw Error("SHA-256: a biblioteca de criptografia n\xE3o iniciou o c\xE1lculo");
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->ctx = EVP_MD_CTX_new();
    if (!state_->ctx) throw Error("SHA-256: mem\xF3ria insuficiente");
    // state_ already owns the context here, so a throw from start still frees it.
    state_->start();
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t n) {
    // An empty view may carry a null pointer, so zero bytes skip the library.
    if (n != 0 && EVP_DigestUpdate(state_->ctx, data, n) != 1)
        throw Error("SHA-256: a biblioteca de criptografia falhou no c\xE1lculo");
}

Sha256Digest Sha256::finish() {
    Sha256Digest d{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(state_->ctx, d.data(), &len) != 1 || len != d.size())
        throw Error("SHA-256: a biblioteca de criptografia falhou no c\xE1lculo");
    state_->start();
    return d;
}

} // namespace ledra::platform
