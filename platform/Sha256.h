#pragma once
// SHA-256 through the system's own cryptography: OpenSSL's libcrypto on
// POSIX, CNG (bcrypt) on Windows. Nothing here is hand-written hashing.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ledra::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Lower-case hexadecimal, as sha256sum prints it.
std::string hexText(const Sha256Digest& digest);

// One digest, fed in pieces. A failure of the library throws ledra::Error
// (it has none in use: only an exhausted memory or a broken installation).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t n);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
    // The digest of everything given since construction or the last finish;
    // the object then starts afresh.
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

inline Sha256Digest sha256(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.finish();
}

} // namespace ledra::platform
