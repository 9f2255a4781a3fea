// The shipped catalogue, company list and examples hold together: every
// domain value reaches its field, every table's positions are whole, the
// example files have exactly the catalogue's structure, and rebuilding from
// the sources gives the same bytes.
#include "catalog/CsvTabela.h"
#include "dbf/DbfTable.h"
#include "examples/Gerador.h"
#include "rulebook/Catalogue.h"
#include "tests/catalog/Leitura.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace ledra;
using test::apara;

// Each name is also the base name of an example file, as in examples/AT_SOB.DBF, and its first
// letter steers TablesCarryTheFieldsTheChecksRead, where S selects the MOT_SAIDA group of fields.
// A name added here needs rules in tabelas.dbf and an example file, or the tests that loop over
// this list fail.
const char* const kTabelas[] = {"AT_SOB", "SA_SOB", "AT_MOR", "SA_MOR",
                                "AT_INV", "SA_INV", "BE_REN", "SB_REN"};

// The file is read on the first call and kept for the rest of the process, so the tests share one
// unchanging copy. Code that walks the rows directly skips those whose ramo is not LEDRA.
const std::vector<test::LinhaEstrutura>& tabelas() {
    static const auto t = test::leTabelas("tabelas.dbf");
    return t;
}

const std::vector<test::LinhaAnexo>& anexos() {
    static const auto a = test::leAnexos("anexos.dbf");
    return a;
}

// Gives the declared width of the column, not the length of a value in it, so no record needs to
// be read. The width is copied out before Close().
int larguraDe(const std::string& arquivo, const char* coluna) {
    dbf::DbfTable t("tb");
    t.SetFileName(arquivo);
    t.Open();
    const int w = t.FieldByName(coluna).Size();
    t.Close();
    return w;
}

TEST(Catalogo, ColumnsAreWideEnoughForTheLookupsToMatch) {
    // campo is compared with its padding in both files; the domain keys are
    // 8 and 2 characters long.
    EXPECT_GE(larguraDe("tabelas.dbf", "campo"), 10);
    // With unequal widths the same name would carry a different number of trailing blanks in each
    // file, and a comparison that includes the padding would miss.
    EXPECT_EQ(larguraDe("tabelas.dbf", "campo"), larguraDe("anexos.dbf", "campo"));
    // depende holds the name of another field, so it needs room for the 10 characters a DBF field
    // name can have.
    EXPECT_GE(larguraDe("tabelas.dbf", "depende"), 10);
    EXPECT_GE(larguraDe("anexos.dbf", "valor1"), 8);
    EXPECT_GE(larguraDe("anexos.dbf", "valor2"), 2);
}

TEST(Catalogo, EachTableListsEveryPositionOnceWithSoundTypes) {
    const std::set<int> tipos = {1, 3, 5, 6, 9, 16, 25};
    for (const char* tabela : kTabelas) {
        SCOPED_TRACE(tabela);
        const auto regras = test::regrasDe(tabelas(), tabela);
        ASSERT_FALSE(regras.empty());
        std::set<int> posicoes;
        std::set<std::string> nomes;
        for (const auto& r : regras) {
            SCOPED_TRACE(apara(r.campo));
            // This asks whether the values are present, so a tamanho of 0 passes. It has to be an
            // ASSERT because the lines below dereference all three.
            ASSERT_TRUE(r.ordem && r.tipo && r.tamanho);
            EXPECT_TRUE(posicoes.insert(*r.ordem).second) << "position listed twice";
            EXPECT_TRUE(nomes.insert(apara(r.campo)).second) << "field listed twice";
            EXPECT_TRUE(tipos.count(*r.tipo));
            // Two yes/no answers are compared: tipo 1 with tamanho 8 passes, and so does tipo 3
            // with tamanho 0, but tipo 3 with tamanho 8 or tipo 1 with tamanho 0 fails.
            EXPECT_EQ(*r.tamanho > 0, *r.tipo == 1) << "tamanho is the width of text fields only";
            // Every flag carries a value, so no rule is switched off by accident.
            EXPECT_TRUE(r.dominio && r.nulo && r.data && r.zeros && r.zerosesq);
            for (char c : r.campo)
                EXPECT_FALSE(c >= 'a' && c <= 'z') << "the reader gives field names in upper case";
        }
        EXPECT_EQ(*posicoes.begin(), 1);
        // Distinct positions that start at 1 and end at the number of rules can leave nothing out.
        // Three rules at 1, 2 and 4 would end at 4 instead of 3.
        EXPECT_EQ(*posicoes.rbegin(), static_cast<int>(regras.size())) << "a gap in the positions";
    }
}

// The check runs both ways. The first loop goes from each value to its field and counts it; the
// second goes from each field with the domain rule back to that count, which must not be zero.
TEST(Catalogo, DomainValuesReachDomainFieldsOfTheirTable) {
    std::map<std::pair<std::string, std::string>, int> valoresPorCampo;
    for (const auto& a : anexos()) {
        if (a.ramo != "LEDRA") continue;
        SCOPED_TRACE(a.tabela + " " + apara(a.campo) + " '" + a.valor1 + "'");
        const auto regras = test::regrasDe(tabelas(), a.tabela);
        const auto r = std::find_if(regras.begin(), regras.end(), [&](const auto& x) {
            // The names are compared with their padding, not trimmed, so CPF matches only as CPF
            // followed by the same blanks on both sides.
            return x.campo.substr(0, 10) == a.campo.substr(0, 10);
        });
        // Stops the test before r is dereferenced below when the search found nothing.
        ASSERT_NE(r, regras.end()) << "no such field in its table";
        EXPECT_EQ(r->dominio, 1) << "values for a field without the domain rule";
        // A qualified field only matches rows that name the qualifier's value,
        // an unqualified one only rows whose valor2 is blank.
        EXPECT_EQ(apara(a.valor2).empty(), apara(r->depende).empty());
        for (char c : a.valor1 + a.valor2) EXPECT_FALSE(c >= 'a' && c <= 'z') << "lower-case value";
        EXPECT_FALSE(apara(a.valor1).empty());
        ++valoresPorCampo[{a.tabela, apara(a.campo)}];
    }
    for (const auto& r : tabelas()) {
        if (r.ramo != "LEDRA" || r.dominio != 1) continue;
        // A field that got no values has no entry yet; operator[] creates one with 0, and the
        // check fails as intended. The extra parentheses keep the macro from splitting its
        // argument at the comma inside the braces.
        EXPECT_GT((valoresPorCampo[{r.tabela, apara(r.campo)}]), 0)
            << r.tabela << " " << apara(r.campo) << " has the domain rule and no values";
        if (!apara(r.depende).empty()) {
            const auto regras = test::regrasDe(tabelas(), r.tabela);
            EXPECT_TRUE(std::any_of(regras.begin(), regras.end(),
                                    [&](const auto& x) { return apara(x.campo) == apara(r.depende); }))
                << r.tabela << " " << apara(r.campo) << " depends on a field its table lacks";
        }
    }
}

// Expects campo already trimmed. The result is a set, so a value listed several times, for
// instance once per valor2, appears once.
std::set<std::string> valoresDe(const std::string& tabela, const std::string& campo) {
    std::set<std::string> v;
    for (const auto& a : anexos())
        if (a.ramo == "LEDRA" && a.tabela == tabela && apara(a.campo) == campo) v.insert(apara(a.valor1));
    return v;
}

TEST(Catalogo, TablesCarryTheFieldsTheChecksRead) {
    struct Campo {
        const char* nome;
        int tipo, tamanho;
    };
    for (const char* tabela : kTabelas) {
        SCOPED_TRACE(tabela);
        const std::string t = tabela;
        const bool saidas = t[0] == 'S';
        std::vector<Campo> exigidos = {{"COD_EMP", 1, 5}, {"CPF", 1, 11}, {"DATA_NASC", 1, 8},
                                       {"PRODUTO", 1, 3}, {"SEXO", 1, 1}};
        if (saidas) {
            exigidos.insert(exigidos.end(), {{"DAT_EVENTO", 1, 8}, {"DATA_AVISO", 1, 8}});
            // The width follows the codes checked further down: one character for 1 to 3 in
            // SB_REN, three characters for 100 to 900 in the other S tables.
            exigidos.push_back({"MOT_SAIDA", 1, t == "SB_REN" ? 1 : 3});
        } else {
            exigidos.push_back({t == "BE_REN" ? "DAT_INICIO" : "DATA_INGR", 1, 8});
        }
        const auto regras = test::regrasDe(tabelas(), tabela);
        for (const auto& e : exigidos) {
            const auto r = std::find_if(regras.begin(), regras.end(),
                                        [&](const auto& x) { return apara(x.campo) == e.nome; });
            ASSERT_NE(r, regras.end()) << e.nome;
            EXPECT_EQ(r->tipo, e.tipo) << e.nome;
            EXPECT_EQ(r->tamanho, e.tamanho) << e.nome;
            // The conversion to std::string makes this compare text; two const char pointers would
            // be compared by address.
            if (std::string(e.nome) == "CPF") {
                EXPECT_EQ(r->zerosesq, 1) << "the CPF test needs zerosesq";
            }
        }
        const auto produtos = valoresDe(t, "PRODUTO");
        // These three must be among the products and others may stand beside them, whereas the
        // sets for SEXO and MOT_SAIDA must match exactly.
        for (const char* isento : {"VGA", "VGB", "VGC"}) EXPECT_TRUE(produtos.count(isento)) << isento;
        EXPECT_EQ(valoresDe(t, "SEXO"), (std::set<std::string>{"F", "M"}));
        if (saidas) {
            const auto motivos = valoresDe(t, "MOT_SAIDA");
            if (t == "SB_REN") {
                EXPECT_EQ(motivos, (std::set<std::string>{"1", "2", "3"}));
            } else {
                EXPECT_EQ(motivos, (std::set<std::string>{"100", "200", "300", "400", "500", "600",
                                                          "700", "800", "900"}));
            }
        }
    }
    // Every rule of the field checks is in use somewhere.
    bool nulo = false, zerosesq = false, data = false, zeros = false, dominio = false, depende = false;
    for (const auto& r : tabelas()) {
        if (r.ramo != "LEDRA") continue;
        // nulo counts as in use when it is 0, the other flags when they are 1. zeros counts only
        // on a row that also has data set, so zeros 1 with data 0 leaves it false.
        nulo |= r.nulo == 0;
        zerosesq |= r.zerosesq == 1;
        data |= r.data == 1;
        zeros |= r.zeros == 1 && r.data == 1;
        dominio |= r.dominio == 1;
        depende |= r.dominio == 1 && !apara(r.depende).empty();
    }
    EXPECT_TRUE(nulo && zerosesq && data && zeros && dominio && depende);
}

TEST(Catalogo, ExampleFilesHaveExactlyTheCatalogueStructure) {
    for (const char* tabela : kTabelas) {
        SCOPED_TRACE(tabela);
        dbf::DbfTable t("tbDados", true);
        t.SetFileName(std::string("examples/") + tabela + ".DBF");
        t.Open();
        const auto regras = test::regrasDe(tabelas(), tabela);
        // An equal count, together with positions running from 1 to that count, keeps the index
        // below in range: ordem 1 is Fields(0), and the last ordem is the last field.
        ASSERT_EQ(t.FieldCount(), static_cast<int>(regras.size()));
        for (const auto& r : regras) {
            auto& f = t.Fields(*r.ordem - 1);
            EXPECT_EQ(f.FullName(), apara(r.campo)) << "position " << *r.ordem;
            EXPECT_EQ(f.DataType(), r.tipo) << f.FullName();
            // tamanho is 0 for everything but text fields, so Size() must report 0 for those too.
            EXPECT_EQ(f.Size(), r.tamanho) << f.FullName();
        }
        t.Close();
    }
}

TEST(Catalogo, CompanyListGivesTheYearAndTheExampleCompanies) {
    dbf::DbfTable t("tbDadosOrn", false, validation::kCompanyFields);
    t.SetFileName("DadosOrn.DBF");
    t.Open();
    ASSERT_FALSE(t.Eof());
    // The year is taken from the first record only, which is why the list must not be empty and
    // why this comes before the loop moves on.
    const std::string ano = apara(t.FieldByName("INIVIG").AsString());
    EXPECT_EQ(ano.size(), 4u);
    EXPECT_TRUE(std::all_of(ano.begin(), ano.end(), [](char c) { return c >= '0' && c <= '9'; }));
    std::set<std::string> codigos;
    for (; !t.Eof(); t.Next()) {
        const auto cod = t.FieldByName("COD_SEG").AsString();
        EXPECT_EQ(cod.size(), 5u);
        EXPECT_TRUE(codigos.insert(cod).second) << "code listed twice: " << cod;
        EXPECT_FALSE(apara(t.FieldByName("EMPRESA").AsString()).empty());
        EXPECT_FALSE(apara(t.FieldByName("FIMVIG").AsString()).empty());
    }
    t.Close();
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(codigos.count(gerador::empresaDoTipo(k))) << k;
    EXPECT_EQ(larguraDe("DadosOrn.DBF", "EMPRESA"), 130);
}

// Binary mode brings line endings through unchanged. A file that cannot be opened yields an empty
// string, which the caller's ASSERT_FALSE turns into a failure.
std::string leFonte(const std::string& nome) {
    std::ifstream in(std::string(QVD_SOURCE_DIR) + "/catalog/" + nome, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Catalogo, RebuildingGivesTheSameBytes) {
    for (const auto& [fonte, dbfNome] : std::vector<std::pair<std::string, std::string>>{
             {"tabelas.csv", "tabelas.dbf"}, {"anexos.csv", "anexos.dbf"}, {"DadosOrn.csv", "DadosOrn.DBF"}}) {
        SCOPED_TRACE(fonte);
        const auto texto = leFonte(fonte);
        ASSERT_FALSE(texto.empty());
        // The whole file is compared, header included, so the output may depend on nothing but the
        // CSV. A header stamped with the current date would fail on another day.
        EXPECT_EQ(catalogo::montaDbf(catalogo::leCsv(texto, fonte)).bytes(), test::readFile(dbfNome));
    }
    // The examples come from the seeded generator: regenerated, they are the
    // shipped bytes, so the manifest the run tests use describes them.
    test::TempDir dir;
    // Each k writes its files into the shared temporary folder, and its pair of tables is compared
    // before the next k runs.
    for (int k = 0; k < 4; ++k) {
        gerador::gera(gerador::opcoesExemplo(k), dir.path().string());
        for (const char* t : {gerador::tabelaAtivos(k), gerador::tabelaSaidas(k)}) {
            const std::string nome = std::string(t) + ".DBF";
            EXPECT_EQ(test::readFile(dir.file(nome)), test::readFile("examples/" + nome)) << nome;
        }
    }
}

} // namespace
