#pragma once
// The report's fixed lines, and the small survival catalogue most run tests
// write it from: shared by the tests of the whole run and of its parts.
#include "tests/validation/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ledra::test {

inline const std::string kRule(80, '=');
inline const std::string kHeading = "Tabela              Campo               ErroNulo  %         ErroDom   %         ";
inline const std::string kCompanyName = "SEGURADORA TESTE" + std::string(114, ' ');
inline const char* kMonthsFirst = "             JAN           FEV           MAR           ABR          MAI           JUN";
inline const char* kMonthsSecond = "             JUL           AGO           SET           OUT          NOV           DEZ";
inline const char* kSexHeading = "Motivo    M      F      M      F      M      F      M      F      M      F      M      F";
inline const std::string kZeroHalf = "0      0      0      0      0      0      0      0      0      0      0      0      ";
inline const char* kActiveEmpty = "Arquivo de Ativos vazio, n\xE3o selecionado ou inv\xE1lido.";
inline const char* kExitsEmpty = "Arquivo de Sa\xED""das vazio, n\xE3o selecionado ou inv\xE1lido.";

using Lines = std::vector<std::string>;

inline void append(Lines& a, const Lines& b) { a.insert(a.end(), b.begin(), b.end()); }

inline void expectLines(const Lines& actual, const Lines& expected) {
    for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
        const std::string a = i < actual.size() ? actual[i] : "<none>";
        const std::string e = i < expected.size() ? expected[i] : "<none>";
        EXPECT_EQ(a, e) << "line " << i;
    }
}

// Survival kind: both tables with a few rules and a closed list of reasons.
inline void survivalCatalogue(RunFixture& fx) {
    fx.addTable("AT_SOB", atSobFields());
    fx.addTable("SA_SOB", saSobFields());
    fx.rule("AT_SOB", "COD_EMP").nulo = "0";
    auto& cpf = fx.rule("AT_SOB", "CPF");
    cpf.nulo = "0";
    cpf.zerosesq = "1";
    fx.rule("AT_SOB", "DATA_NASC").data = "1";
    fx.rule("SA_SOB", "MOT_SAIDA").dominio = "1";
    for (const char* v : {"100", "300"}) fx.domain.push_back({"SA_SOB", "MOT_SAIDA", v, ""});
}

inline Lines header(const std::string& year = "2025") {
    return {kStartLine, "Per\xEDodo de an\xE1lise: 01/01/" + year + " a 31/12/" + year, ""};
}

} // namespace ledra::test
