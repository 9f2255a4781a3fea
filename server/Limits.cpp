/*
 * Turns command-line text into sizes, durations and a listening address. The three parsers split
 * off a suffix or a port, leave the number to digits(), and then apply bounds of their own. Bounds
 * are compared by division before multiplying, so no product can overflow.
 */
#include "server/Limits.h"

#include <arpa/inet.h>

#include <stdexcept>

namespace ledra::server {
namespace {

// The digits of a value, refusing an empty one, signs, blanks and overflow.
std::uint64_t digits(std::string_view text, std::string_view whole, const char* what) {
    // Reached by a unit with no number, such as "K", whose suffix the caller has already removed;
    // the message quotes the whole text.
    if (text.empty()) throw std::invalid_argument(std::string(what) + " sem número: '" + std::string(whole) + "'");
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            throw std::invalid_argument(std::string(what) + " inválido: '" + std::string(whole) + "'");
        // Tested before multiplying: v is at most 461168601842738790 here, so v * 10 + 9 still
        // fits in 64 bits.
        if (v > (std::uint64_t{1} << 62) / 10) throw std::invalid_argument(std::string(what) + " grande demais: '" + std::string(whole) + "'");
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

} // namespace

std::uint64_t parseSize(std::string_view text) {
    std::uint64_t unit = 1;
    std::string_view number = text;
    if (!text.empty()) {
        switch (text.back()) {
        case 'k': case 'K': unit = std::uint64_t{1} << 10; break;
        case 'm': case 'M': unit = std::uint64_t{1} << 20; break;
        case 'g': case 'G': unit = std::uint64_t{1} << 30; break;
        default: break;
        }
        if (unit != 1) number.remove_suffix(1);
    }
    const std::uint64_t v = digits(number, text, "tamanho");
    if (v == 0) throw std::invalid_argument("tamanho zero: '" + std::string(text) + "'");
    // For "4G", v is 4 and the bound 2^62 / 2^30 = 2^32, so it passes and gives 4294967296.
    if (v > (std::uint64_t{1} << 62) / unit) throw std::invalid_argument("tamanho grande demais: '" + std::string(text) + "'");
    return v * unit;
}

std::chrono::seconds parseDuration(std::string_view text) {
    if (text.empty()) throw std::invalid_argument("duração vazia");
    std::uint64_t unit = 0;
    switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default:
        throw std::invalid_argument("duração sem unidade (s, m, h ou d): '" + std::string(text) + "'");
    }
    const std::uint64_t v = digits(text.substr(0, text.size() - 1), text, "duração");
    constexpr std::uint64_t kMostSeconds = std::uint64_t{100} * 366 * 86400;
    if (v == 0) throw std::invalid_argument("duração zero: '" + std::string(text) + "'");
    // For hours the bound is 3162240000 / 3600 = 878400, so "878401h" is refused; "24h" gives
    // 86400 seconds.
    if (v > kMostSeconds / unit) throw std::invalid_argument("duração grande demais: '" + std::string(text) + "'");
    return std::chrono::seconds(static_cast<std::chrono::seconds::rep>(v * unit));
}

ListenAddress parseAddress(std::string_view text) {
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument("endereço sem porta (HOST:PORTA): '" + std::string(text) + "'");
    ListenAddress a;
    a.host = std::string(text.substr(0, colon));
    // inet_pton() reads dotted addresses only and resolves no names.
    if (a.host == "localhost") a.host = "127.0.0.1";
    in_addr parsed{};
    if (a.host.empty() || inet_pton(AF_INET, a.host.c_str(), &parsed) != 1)
        throw std::invalid_argument("endereço IPv4 inválido: '" + std::string(text) + "'");
    const std::string_view port = text.substr(colon + 1);
    // At most five digits, leading zeros included: "00080" is port 80, "000080" is refused.
    if (port.empty() || port.size() > 5) throw std::invalid_argument("porta inválida: '" + std::string(text) + "'");
    const std::uint64_t p = digits(port, text, "porta");
    if (p > 65535) throw std::invalid_argument("porta inválida: '" + std::string(text) + "'");
    a.port = static_cast<std::uint16_t>(p);
    return a;
}

} // namespace ledra::server
