#pragma once
// The service's command-line values that are not plain words: sizes, spans of
// time and the address to listen on. Each parser throws std::invalid_argument
// with the Portuguese text (UTF-8) of what is wrong with the value.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ledra::server {

// A count of bytes: digits and an optional K, M or G (1024, 1024², 1024³, in
// either letter case), e.g. "4G", "512K", "1000". Zero and values past 2^62
// are refused.
std::uint64_t parseSize(std::string_view text);

// A span of time: digits and one of s, m, h, d (seconds, minutes, hours,
// days), e.g. "24h", "2s". Zero and spans past a hundred years are refused.
std::chrono::seconds parseDuration(std::string_view text);

struct ListenAddress {
    std::string host;   // an IPv4 address in dotted form, or "localhost"
    std::uint16_t port = 0;  // 0: any free port
};
// "HOST:PORTA"; an IPv4 address or "localhost" (the loopback).
ListenAddress parseAddress(std::string_view text);

} // namespace ledra::server
