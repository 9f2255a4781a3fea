#include "platform/SystemError.h"
#include "platform/Encoding.h"

#include <cerrno>
#include <cstring>

namespace ledra::platform {

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI fills the buffer).
[[maybe_unused]] const char* errorText(int rc, const char* buffer) { return rc == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* errorText(const char* text, const char*) { return text; }

// The reasons users meet with their files, in Portuguese whatever the
// locale: the C library has them in English unless a Portuguese locale and
// its messages are installed. Null for every other error.
const char* portugueseText(int code) {
    switch (code) {
    case ENOENT: return "Arquivo ou pasta n\xE3o encontrado";
    case EACCES: return "Permiss\xE3o negada";
    case EPERM: return "Opera\xE7\xE3o n\xE3o permitida";
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EBUSY:
    case ETXTBSY: return "Arquivo em uso ou bloqueado por outro programa";
    case EISDIR: return "\xC9 uma pasta";
    case ENOTDIR: return "N\xE3o \xE9 uma pasta";
    case ENOSPC: return "N\xE3o h\xE1 espa\xE7o livre no disco";
    case EDQUOT: return "Cota de disco esgotada";
    case EROFS: return "Sistema de arquivos somente para leitura";
    case EIO: return "Erro de entrada e sa\xED""da";
    case EMFILE: return "Arquivos abertos demais";
    case ENFILE: return "Arquivos abertos demais no sistema";
    case ELOOP: return "La\xE7o de links simb\xF3licos";
    case ENAMETOOLONG: return "Nome de arquivo longo demais";
    default: return nullptr;
    }
}

} // namespace

std::string systemErrorText(int code) {
    if (const char* text = portugueseText(code)) return text;
    char buffer[256] = {};
    const char* text = errorText(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (!text || !*text) return "error " + std::to_string(code);
    // The C library speaks the locale's language, in UTF-8 where it has one.
    return utf8ToCp1252(text);
}

} // namespace ledra::platform
