/*
 * Computes SHA-256 with CNG. Hash objects are created from one process-wide provider handle;
 * update feeds the current one in pieces, and finish reads the digest and swaps in a fresh hash,
 * so the object can be used again.
 */
#include "platform/Sha256.h"

#include "base/Error.h"

#include <windows.h>
#include <bcrypt.h>

#include <climits>

namespace ledra::platform {

namespace {

// Warnings and errors are negative NTSTATUS values.
bool ok(NTSTATUS s) { return s >= 0; }

// The algorithm's provider, opened once for the process: CNG's handles are
// safe to share between threads for creating hashes.
BCRYPT_ALG_HANDLE provider() {
    // A failed open is remembered as null, so later calls throw too without trying again.
    static const BCRYPT_ALG_HANDLE handle = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (!ok(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) h = nullptr;
        return h;
    }();
    if (!handle) throw Error("SHA-256: o Windows n\xE3o oferece o algoritmo (CNG)");
    return handle;
}

} // namespace

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash) BCryptDestroyHash(hash);
    }
    void start() {
        if (hash) BCryptDestroyHash(hash);
        // Cleared first, so that if provider() throws, the destructor does not destroy the old
        // handle twice.
        hash = nullptr;
        // The object's memory is left to CNG (Windows 7 and later).
        if (!ok(BCryptCreateHash(provider(), &hash, nullptr, 0, nullptr, 0, 0)))
            throw Error("SHA-256: o Windows n\xE3o iniciou o c\xE1lculo (CNG)");
    }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { state_->start(); }

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t n) {
    auto* p = static_cast<UCHAR*>(const_cast<void*>(data));
    while (n > 0) {
        // CNG takes a 32-bit length: 5368709120 bytes go as 4294967295 and then 1073741825.
        const ULONG piece = n > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(n);
        if (!ok(BCryptHashData(state_->hash, p, piece, 0)))
            throw Error("SHA-256: o Windows falhou no c\xE1lculo (CNG)");
        p += piece;
        n -= piece;
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest d{};
    if (!ok(BCryptFinishHash(state_->hash, d.data(), static_cast<ULONG>(d.size()), 0)))
        throw Error("SHA-256: o Windows falhou no c\xE1lculo (CNG)");
    state_->start();
    return d;
}

} // namespace ledra::platform
