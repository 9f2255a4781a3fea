/*
 * Asks Windows for the text of an error code, trims its ending and returns it in Windows-1252 by
 * way of UTF-8.
 */
#include "platform/SystemError.h"
#include "platform/Encoding.h"
#include "platform/WideText_win.h"

#include <string>

namespace ledra::platform {

std::string systemErrorText(int code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(code), 0,
                                     reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring w = n && text ? std::wstring(text, n) : std::wstring();
    // FormatMessageW allocated this buffer for the caller to release; w already holds its own
    // copy.
    if (text) ::LocalFree(text);
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.'))
        w.pop_back();
    // Reached for codes Windows has no text for.
    if (w.empty()) return "error " + std::to_string(code);
    return utf8ToCp1252(win::narrow(w));
}

} // namespace ledra::platform
