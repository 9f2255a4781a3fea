// The catalogue check of DadosOrn.DBF: the company list's columns, its year
// of analysis and its codes.
#include "rulebook/CatalogueChecker.h"

#include "rulebook/CompanyList.h"
#include "rulebook/YearWindow.h"

#include <algorithm>
#include <map>

namespace ledra::validation::catalogue_check {

namespace {

// all_of is true for no characters, so empty text is refused on its own. unusableYear relies on
// this test before it turns characters into digits.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// Goes through the file twice. The first pass opens it as a plain table, without kCompanyFields,
// so that a missing or mistyped column can be reported by name instead of stopping the open. Only
// when the columns are right does the second pass open it through CompanyList, as the run does,
// and judge the rows.
void Checker::checkCompanies() {
    const char* file = kCompanyListFile;
    // The columns, as the file's own fields show them.
    {
        dbf::DbfTable t("tbDadosOrn");
        t.SetFormats(formats_);
        t.SetFileName(folder_ + file);
        try {
            t.Open();
        } catch (const std::exception& e) {
            unreadable(file, e);
            return;
        }
        bool ok = true;
        // The loop goes on after a fault, so one check reports every bad column.
        for (const dbf::FixedField& fixed : kCompanyFields) {
            const char* name = fixed.name;
            const dbf::DbfField* c = t.FindField(name);
            if (!c) {
                add(file, 0, {name}, Severity::Erro, "coluna_ausente",
                    "coluna ausente: a execu\xE7\xE3o n\xE3o abre a lista e termina com \"tbDadosOrn: Field '"
                        + std::string(name) + "' not found\"");
                ok = false;
            } else if (c->DataType() != dbf::ftString) {
                add(file, 0, {name}, Severity::Erro, "coluna_tipo",
                    "a coluna precisa ser de texto (C): a execu\xE7\xE3o n\xE3o abre a lista e termina com "
                    "\"tbDadosOrn: Type mismatch for field '" + std::string(name)
                        + "', expecting: String actual: " + dbf::fieldTypeName(c->DataType()) + "\"");
                ok = false;
            }
        }
        // The code is compared with the submissions' COD_EMP byte for
        // byte, blanks that fill either column included.
        codEmpWidth_ = codEmpWidth();
        // Compared only when both columns are sound and the rules agree on a width; 0 from
        // codEmpWidth means there is nothing to compare with.
        if (const dbf::DbfField* c = t.FindField("COD_SEG"); ok && codEmpWidth_ > 0 && c->Size() != codEmpWidth_) {
            add(file, 0, {"COD_SEG"}, Severity::Erro, "codigo_largura",
                "a coluna tem " + number(c->Size()) + " caracteres e COD_EMP dos arquivos, " + number(codEmpWidth_)
                    + ": a execu\xE7\xE3o compara o c\xF3""digo com os brancos que completam as colunas, ent\xE3o "
                      "nenhuma empresa \xE9 encontrada; d\xEA \xE0 coluna " + number(codEmpWidth_) + " caracteres");
            // Zero turns off the width test on each row below. With a column of 4 and a rule of 5,
            // every code would fail it, repeating this one finding for each company.
            codEmpWidth_ = 0;
        }
        t.Close();
        // With a bad column list.open would throw, and the same fault would be reported again as
        // an unreadable file.
        if (!ok) return;
    }

    CompanyList list(formats_);
    struct Company {
        std::int64_t record;
        bool deleted;
        std::string code, inivig;
    };
    std::vector<Company> companies;
    std::string ano;
    try {
        list.open(folder_);
        ano = list.anoAnalise();
        dbf::DbfTable& t = list.table();
        dbf::DbfField& codSeg = t.FieldByName("COD_SEG");
        dbf::DbfField& inivig = t.FieldByName("INIVIG");
        // The rows are copied out before any is judged, because list.find below sends the same
        // table back to its first row and would upset a walk still under way.
        for (t.First(); !t.Eof(); t.Next())
            companies.push_back({t.RecNo(), t.CurrentDeleted(), codSeg.AsString(), inivig.AsString()});
        if (companies.empty()) {
            add(file, 0, {}, Severity::Erro, "sem_linhas",
                "a lista de empresas n\xE3o tem linha: o per\xEDodo de an\xE1lise sai sem ano (\"01/01/ a 31/12/\") e "
                "nenhuma empresa \xE9 encontrada");
        }
        for (const Company& c : companies) {
            if (c.deleted)
                add(file, c.record, {}, Severity::Aviso, "linha_apagada",
                    "linha marcada como apagada: a execu\xE7\xE3o a l\xEA como qualquer outra (apagar n\xE3o a tira da "
                    "lista)");
            // front is safe here, since the loop has no turn when the list is empty. It is the
            // same row that anoAnalise read, whether marked deleted or not.
            const bool firstRow = c.record == companies.front().record;
            // ano is already trimmed and the other years are trimmed here, so all are judged
            // alike. The view points into ano or companies, and neither changes while it is in
            // use.
            const std::string_view year = firstRow ? std::string_view(ano) : trimView(c.inivig);
            if (const std::string why = unusableYear(year); !why.empty()) {
                if (firstRow)
                    add(file, c.record, {"INIVIG"}, Severity::Erro, "inivig_invalido",
                        why + ": o INIVIG da primeira linha \xE9 o ano do per\xEDodo de an\xE1lise (\"01/01/"
                            + std::string(year) + " a 31/12/" + std::string(year) + "\")");
                else
                    add(file, c.record, {"INIVIG"}, Severity::Aviso, "inivig_invalido",
                        why + ": a execu\xE7\xE3o s\xF3 usa o da primeira linha, mas este n\xE3o serviria l\xE1");
            } else if (firstRow) {
                // The run takes its year from the first row alone. Rows
                // of companies that started earlier may carry an older
                // year; a first row that most other rows contradict was
                // probably not brought up to date.
                std::map<std::string_view, int> others;
                int usable = 0;
                for (const Company& other : companies) {
                    const std::string_view otherYear = trimView(other.inivig);
                    // The row itself and years that could not serve are left out, so usable is the
                    // total that the message counts against.
                    if (other.record == c.record || !unusableYear(otherYear).empty()) continue;
                    ++others[otherYear];
                    ++usable;
                }
                // On a tie the earliest year wins, because the map is sorted and max_element keeps
                // the first of equals. With no other usable row it gives end and nothing is
                // reported.
                const auto most = std::max_element(others.begin(), others.end(),
                                                   [](const auto& a, const auto& b) { return a.second < b.second; });
                const auto same = others.find(year);
                // The commonest year only has to outnumber the first row's own year, not reach
                // half. With 2023 in the first row and 2022, 2023, 2024, 2024 in the others, all
                // usable, 2024 has 2 against 1 and the message says 2 of 4; one more 2023 would
                // make it 2 against 2, and no warning.
                if (most != others.end() && most->second > (same == others.end() ? 0 : same->second))
                    add(file, c.record, {"INIVIG"}, Severity::Aviso, "inivig_diferente",
                        "INIVIG " + inQuotes(year) + " e, nas outras linhas, " + inQuotes(most->first) + " ("
                            + number(most->second) + " de " + number(usable)
                            + "): a execu\xE7\xE3o s\xF3 usa o da primeira linha, e o per\xEDodo de an\xE1lise sai "
                              "\"01/01/" + std::string(year) + " a 31/12/" + std::string(year) + "\"");
            }
            // The length is taken without the filling blanks: for a width of 5, "0123 " counts as
            // 4 and is reported, while "00123" passes.
            if (codEmpWidth_ > 0 && trimView(c.code).size() != static_cast<std::size_t>(codEmpWidth_))
                add(file, c.record, {"COD_SEG"}, Severity::Erro, "codigo_incompleto",
                    "o c\xF3""digo " + inQuotes(c.code) + " n\xE3o preenche as " + number(codEmpWidth_)
                        + " posi\xE7\xF5""es: COD_EMP dos arquivos traz o c\xF3""digo com os zeros \xE0 esquerda, que "
                          "a execu\xE7\xE3o compara byte a byte, ent\xE3o esta empresa nunca \xE9 encontrada");
            // find scans from the top and returns the lowest record with this code, at the latest
            // this row itself. If rows 2 and 7 share a code, both calls give 2, so only row 7 is
            // reported.
            const std::int64_t first = list.find(c.code, nullptr);
            if (first != c.record)
                add(file, c.record, {"COD_SEG"}, Severity::Erro, "codigo_repetido",
                    "o c\xF3""digo " + inQuotes(c.code) + " j\xE1 est\xE1 na linha " + number(first)
                        + ": a execu\xE7\xE3o d\xE1 \xE0s remessas dessa empresa o nome da primeira, e esta linha nunca \xE9 "
                          "usada");
        }
        list.table().CheckUnchanged();
        list.close();
    } catch (const std::exception& e) {
        // An error part way through is added as one more finding; those already added are not
        // taken back.
        unreadable(file, e);
    }
}

// Why a year of the company list cannot be the run's year of analysis,
// or empty when it can: four digits within the years a date may carry.
std::string Checker::unusableYear(std::string_view year) const {
    if (year.empty()) return "INIVIG em branco";
    if (year.size() != 4 || !allDigits(year)) return "INIVIG " + inQuotes(year) + " n\xE3o \xE9 um ano de 4 algarismos";
    const AnoMesJanela w = anoMesJanela(currentYear_);
    // Exactly four digits are certain by now, so the sum stays within 0 to 9999: "2024" gives 2000
    // + 0 + 20 + 4.
    const std::int32_t y = (year[0] - '0') * 1000 + (year[1] - '0') * 100 + (year[2] - '0') * 10 + (year[3] - '0');
    if (!anoNaJanela(y, currentYear_))
        return "INIVIG " + inQuotes(year) + " fora dos anos que a execu\xE7\xE3o aceita numa data (" + number(w.firstYear)
               + " a " + number(w.lastYear) + ")";
    return {};
}

// The width of COD_EMP where every table's rule gives the same; 0 when
// they differ or none does.
int Checker::codEmpWidth() const {
    int width = 0;
    // tabelas_ has to be filled before checkCompanies runs; with no rows the width is 0 and both
    // width tests are skipped.
    for (const TabelasRow& r : tabelas_) {
        // A COD_EMP rule without a length is passed over, so it does not count as disagreement.
        if (!r.meant || r.row.campoTrim != "COD_EMP" || !r.row.isText || !r.row.tamanho) continue;
        // Zero stands for no width seen yet. Rules of 5 and 5 give 5, while 5 and 6 give 0 at
        // once.
        if (width != 0 && width != *r.row.tamanho) return 0;
        width = *r.row.tamanho;
    }
    return width;
}

} // namespace ledra::validation::catalogue_check
