// The system's reasons as the user reads them.
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <cerrno>
#include <cstring>

namespace {

using ledra::platform::systemErrorText;

// The C library words these in English (or in the locale's language, where
// its messages are installed); users meet them with their files, so they
// are always in Portuguese.
TEST(SystemError, TheReasonsUsersMeetAreInPortuguese) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {ENOENT, "Arquivo ou pasta n\xE3o encontrado"},
        {EACCES, "Permiss\xE3o negada"},
        {EPERM, "Opera\xE7\xE3o n\xE3o permitida"},
        {EAGAIN, "Arquivo em uso ou bloqueado por outro programa"},
        {EWOULDBLOCK, "Arquivo em uso ou bloqueado por outro programa"},
        {EBUSY, "Arquivo em uso ou bloqueado por outro programa"},
        {ETXTBSY, "Arquivo em uso ou bloqueado por outro programa"},
        {EISDIR, "\xC9 uma pasta"},
        {ENOTDIR, "N\xE3o \xE9 uma pasta"},
        {ENOSPC, "N\xE3o h\xE1 espa\xE7o livre no disco"},
        {EDQUOT, "Cota de disco esgotada"},
        {EROFS, "Sistema de arquivos somente para leitura"},
        {EIO, "Erro de entrada e sa\xED""da"},
        {EMFILE, "Arquivos abertos demais"},
        {ENFILE, "Arquivos abertos demais no sistema"},
        {ELOOP, "La\xE7o de links simb\xF3licos"},
        {ENAMETOOLONG, "Nome de arquivo longo demais"},
    };
    for (const auto& c : cases) EXPECT_EQ(systemErrorText(c.code), c.text) << c.code;
}

// Every other reason stays the system's own text (this program keeps the C
// locale, whose texts are plain ASCII).
TEST(SystemError, OtherReasonsKeepTheSystemsText) {
    for (int code : {EINVAL, EPIPE, EXDEV, ENOEXEC}) EXPECT_EQ(systemErrorText(code), std::strerror(code)) << code;
}

} // namespace

#endif // _WIN32
