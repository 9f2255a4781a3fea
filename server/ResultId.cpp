/*
 * Makes the identifiers of results from the kernel's random source and recognises their form.
 * isResultId() accepts just what newResultId() can produce, 32 lower-case hexadecimal digits.
 */
#include "server/ResultId.h"

#include "base/Error.h"
#include "platform/SystemError.h"

#include <sys/random.h>

#include <cerrno>


namespace ledra::server {

std::string newResultId() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom() may give fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on until all 16 are in.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("n\xE3o foi poss\xEDvel obter n\xFAmeros aleat\xF3rios do sistema",
                        platform::systemErrorText(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    static const char kHex[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        // High half first: the byte 0xA7 becomes "a7".
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

bool isResultId(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace ledra::server
