// The counts of a file's walk as a value: its sum takes every member, and a
// walk in ranges on several threads adds up to the walk on one.
#include "catalog/CsvTabela.h"
#include "examples/Gerador.h"
#include "tests/validation/Fixtures.h"
#include "validation/FileCounts.h"
#include "validation/RecordWalk.h"
#include "validation/StructureCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>

namespace ledra::test {
namespace {

using validation::FieldCounts;
using validation::FileCounts;
using validation::MonthlyTable;
using validation::Role;

// Every counter of a value, each under a name made of its member's place in
// members() and its part. A member of a type not handled here does not
// compile, so no member can go unvisited.
template <class F>
void visit(std::int32_t& v, const std::string& name, F& f) {
    f(name, v);
}
template <class F>
void visit(MonthlyTable& t, const std::string& name, F& f) {
    for (auto& month : t)
        for (auto& cell : month) {
            f(name + ".M", cell.qtdM);
            f(name + ".F", cell.qtdF);
        }
}
template <class F>
void visit(std::vector<FieldCounts>& fields, const std::string& name, F& f) {
    for (auto& field : fields) {
        f(name + ".erroNulo", field.erroNulo);
        f(name + ".erroDom", field.erroDom);
    }
}
template <class F>
void forEachCounter(FileCounts& c, F f) {
    auto members = c.members();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (visit(std::get<I>(members), "member " + std::to_string(I), f), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(members)>>{});
}

TEST(FileCounts, TheSumAddsEveryCounterOfEveryMember) {
    FileCounts a(3), b(3);
    std::int32_t n = 0;
    forEachCounter(a, [&](const std::string&, std::int32_t& v) { v = ++n; });
    n = 0;
    forEachCounter(b, [&](const std::string&, std::int32_t& v) { v = 1000 * ++n; });
    a += b;
    n = 0;
    forEachCounter(a, [&](const std::string& name, std::int32_t& v) {
        ++n;
        EXPECT_EQ(v, 1001 * n) << name;
    });
    EXPECT_GT(n, 12 * 9 * 2);  // the monthly table's cells among them

    // A value not yet sized (the run's, before its first range) takes the
    // other's fields.
    FileCounts empty;
    empty += b;
    EXPECT_EQ(empty, b);
}

void writeCatalogueFromSources(const TempDir& dir) {
    for (const char* name : {"tabelas", "anexos", "DadosOrn"}) {
        const std::string src = std::string(QVD_SOURCE_DIR) + "/catalog/" + name + ".csv";
        const std::string target = dir.file(std::string(name) + (name[0] == 'D' ? ".DBF" : ".dbf"));
        catalogo::montaDbf(catalogo::leCsv(readFile(src), src)).writeFile(target);
    }
}

// The walk of one file as the run walks it, counted from 0.
FileCounts walk(const validation::Catalogue& catalogue, int tipo, Role role, const std::string& path,
                bool planned, int threads) {
    RecordingHost host;
    const FormatSettings fs = FormatSettings::brazilian();
    validation::RunContext ctx(host, fs, catalogue, validation::kindOf(tipo));
    ctx.currentYear = 2026;
    ctx.role = role;
    ctx.nomeTabela = role == Role::Active ? gerador::tabelaAtivos(tipo) : gerador::tabelaSaidas(tipo);
    ctx.codEmpresa = gerador::empresaDoTipo(tipo);
    dbf::DbfTable dados("tbDados", true);
    dados.SetFormats(&fs);
    dados.SetFileName(path);
    dados.Open();
    ctx.dados = &dados;
    ctx.named.depende.assign(catalogue.rows().size(), nullptr);
    validation::verificaEstrutura(ctx);
    EXPECT_TRUE(ctx.estruturaOk) << path;
    ctx.arquivoValido = true;
    for (int i = 0; i < dados.FieldCount(); ++i) ctx.named.byIndex.push_back(&dados.Fields(i));
    FileCounts counts(static_cast<std::size_t>(dados.FieldCount()));
    validation::walkRecords(ctx, counts, planned, threads);
    EXPECT_TRUE(ctx.arquivoValido) << path;
    dados.Close();
    return counts;
}

// Generated files of every kind, with every fault planted: a counter that
// the ranges' sum left out, or counted on the side, would differ here.
TEST(FileCounts, AWalkInRangesAddsUpToTheWalkOnOneThread) {
    TempDir catalogueDir;
    writeCatalogueFromSources(catalogueDir);
    std::map<std::string, std::int64_t> hits;
    for (int tipo = 0; tipo < 4; ++tipo) {
        const validation::Kind& kind = validation::kindOf(tipo);
        validation::Catalogue catalogue;
        const FormatSettings fs = FormatSettings::brazilian();
        catalogue.load(catalogueDir.folder(), kind.activeTable, kind.exitsTable, &fs);
        TempDir data;
        gerador::Opcoes o;
        o.tipo = tipo;
        o.registrosAtivos = 3000;
        o.registrosSaidas = 3000;
        o.semente = 5 + static_cast<unsigned>(tipo);
        o.taxaFalhas = 0.3;
        o.todasAsFalhas = true;
        o.maxForaDaTabela = 3;
        gerador::gera(o, data.path().string());
        for (const Role role : validation::kRoles) {
            const std::string path =
                data.file(std::string(role == Role::Active ? kind.activeTable : kind.exitsTable) + ".DBF");
            SCOPED_TRACE(path);
            FileCounts one = walk(catalogue, tipo, role, path, true, 1);
            EXPECT_EQ(walk(catalogue, tipo, role, path, false, 1), one) << "the general checks";
            for (const bool planned : {true, false})
                for (const int threads : {2, 3, 7})
                    EXPECT_EQ(walk(catalogue, tipo, role, path, planned, threads), one)
                        << (planned ? "planned" : "general") << " on " << threads << " threads";
            forEachCounter(one, [&](const std::string& name, std::int32_t& v) { hits[name] += v; });
        }
    }
    // Not vacuous: the files made every counter count.
    for (const auto& [name, total] : hits) EXPECT_GT(total, 0) << name;
    EXPECT_EQ(hits.size(), 4u + 2 + 2);
}

} // namespace
} // namespace ledra::test
