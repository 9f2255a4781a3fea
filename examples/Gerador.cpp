/*
 * Builds pairs of DBF tables, active records and exits, from a seed, and works out while building
 * them what a validation run should count. gera makes one GeradorArquivo for each table, and both
 * add to the same Manifesto. For each record the path is limpo (a clean record), then perhaps
 * aplica (one fault and its counters), then conta (totals and the monthly cell), then monta (the
 * bytes), when there is a file to write. One Rng per table supplies the random choices, so adding,
 * removing or reordering a draw changes everything generated after it. The field layouts in defs
 * drive the file header, the record bytes and the counter positions alike.
 */
#include "examples/Gerador.h"

#include "rulebook/Kind.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ledra::gerador {

namespace {

// The income kind has its own layouts, ages, codes and exit reasons.
bool renda(int tipo) { return validation::kindOf(tipo).income; }

// What a field carries; the layouts below map each field to one of these.
enum class Papel {
    // Within one layout a role appears at most once, because pos_ holds a single index per role.
    // Qtd is not a role: it must stay last, since kPapeis takes the number of roles from it.
    CodEmp, Cpf, Nasc, Sexo, Produto, Plano, Inicio, Fim, Uf, Tabua, Codigo, Valor, Numero,
    Fumante, TipoBenef, Evento, Aviso, Motivo, ValorSaida, Qtd
};
constexpr int kPapeis = static_cast<int>(Papel::Qtd);

// One column: its name, DBF type letter, width in bytes, decimals, and the Registro value that
// fills it.
struct CampoDef {
    const char* nome;
    char tipo;
    int largura;
    int decimais;
    Papel papel;
};

// The head every table shares.
#define QVD_CABECA                                                                         \
    {"COD_EMP", 'C', 5, 0, Papel::CodEmp}, {"CPF", 'C', 11, 0, Papel::Cpf},                \
        {"DATA_NASC", 'C', 8, 0, Papel::Nasc}, {"SEXO", 'C', 1, 0, Papel::Sexo},           \
        {"PRODUTO", 'C', 3, 0, Papel::Produto}, {"COD_PLANO", 'C', 6, 0, Papel::Plano}

// ordem 2 selects an exits layout, any other value an active one. The vectors are static because
// GeradorArquivo keeps a reference to the one returned.
const std::vector<CampoDef>& defs(int tipo, int ordem) {
    static const std::vector<CampoDef> atSob = {
        QVD_CABECA,
        {"DATA_INGR", 'C', 8, 0, Papel::Inicio}, {"DATA_VENC", 'C', 8, 0, Papel::Fim},
        {"UF", 'C', 2, 0, Papel::Uf}, {"TABUA", 'C', 8, 0, Papel::Tabua},
        {"PERIODIC", 'N', 1, 0, Papel::Codigo}, {"VL_RESERVA", 'N', 15, 2, Papel::Valor},
        {"NUM_APOL", 'N', 10, 0, Papel::Numero}};
    static const std::vector<CampoDef> atMor = {
        QVD_CABECA,
        {"DATA_INGR", 'C', 8, 0, Papel::Inicio}, {"DATA_VENC", 'C', 8, 0, Papel::Fim},
        {"UF", 'C', 2, 0, Papel::Uf}, {"TABUA", 'C', 8, 0, Papel::Tabua},
        {"PERIODIC", 'N', 1, 0, Papel::Codigo}, {"CAP_SEGUR", 'N', 15, 2, Papel::Valor},
        {"NUM_APOL", 'N', 10, 0, Papel::Numero}, {"FUMANTE", 'L', 1, 0, Papel::Fumante}};
    static const std::vector<CampoDef> atInv = {
        QVD_CABECA,
        {"DATA_INGR", 'C', 8, 0, Papel::Inicio}, {"DATA_VENC", 'C', 8, 0, Papel::Fim},
        {"UF", 'C', 2, 0, Papel::Uf}, {"TABUA", 'C', 8, 0, Papel::Tabua},
        {"PERIODIC", 'N', 1, 0, Papel::Codigo}, {"CAP_SEGUR", 'N', 15, 2, Papel::Valor},
        {"NUM_APOL", 'N', 10, 0, Papel::Numero}};
    static const std::vector<CampoDef> saidas = {
        QVD_CABECA,
        {"DAT_EVENTO", 'C', 8, 0, Papel::Evento}, {"DATA_AVISO", 'C', 8, 0, Papel::Aviso},
        {"MOT_SAIDA", 'C', 3, 0, Papel::Motivo}, {"VL_SAIDA", 'N', 15, 2, Papel::ValorSaida},
        {"NUM_APOL", 'N', 10, 0, Papel::Numero}};
    static const std::vector<CampoDef> beRen = {
        QVD_CABECA,
        {"DAT_INICIO", 'C', 8, 0, Papel::Inicio}, {"DAT_FIM", 'C', 8, 0, Papel::Fim},
        {"TIPO_BENEF", 'C', 1, 0, Papel::TipoBenef}, {"TABUA", 'C', 8, 0, Papel::Tabua},
        {"TIPO_RENDA", 'N', 1, 0, Papel::Codigo}, {"VL_BENEF", 'N', 12, 2, Papel::Valor},
        {"NUM_BENEF", 'N', 10, 0, Papel::Numero}};
    static const std::vector<CampoDef> sbRen = {
        QVD_CABECA,
        {"DAT_EVENTO", 'C', 8, 0, Papel::Evento}, {"DATA_AVISO", 'C', 8, 0, Papel::Aviso},
        {"MOT_SAIDA", 'C', 1, 0, Papel::Motivo}, {"VL_BENEF", 'N', 12, 2, Papel::ValorSaida},
        {"NUM_BENEF", 'N', 10, 0, Papel::Numero}};
    if (ordem == 2) return renda(tipo) ? sbRen : saidas;
    switch (tipo) {
    case 1: return atMor;
    case 2: return atInv;
    case 3: return beRen;
    default: return atSob;
    }
}
#undef QVD_CABECA

// Values of each kind, as the catalogue lists them. The first three products
// are the ones exempt from the birth date.
constexpr const char* kProdutos[4][6] = {{"VGA", "VGB", "VGC", "PGB", "VGL", "TRA"},
                                         {"VGA", "VGB", "VGC", "VIN", "APC", "PRE"},
                                         {"VGA", "VGB", "VGC", "VIN", "APC", "DIT"},
                                         {"VGA", "VGB", "VGC", "RVI", "RVT", "RVR"}};
// limpo draws an index with abaixo(27), so that number must change together with this list.
constexpr const char* kUfs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                                "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                                "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
// Both sex lists need three entries, the bound used by the draws, and no name in common:
// TabuaOutroSexo counts on a name from the other list being wrong.
constexpr const char* kTabuasM[] = {"AT2000M", "BRSB21M", "BRMT21M"};
constexpr const char* kTabuasF[] = {"AT2000F", "BRSB21F", "BRMT21F"};
const char* const* tabuas(bool masculina) { return masculina ? kTabuasM : kTabuasF; }
// Exit reasons, repeated by how often each kind meets them.
const std::vector<const char*> kMotivos[4] = {
    {"300", "300", "300", "500", "600", "600", "800", "100", "400", "700", "900"},
    {"100", "100", "100", "400", "400", "500", "300", "900", "200"},
    {"200", "200", "200", "400", "500", "100", "900"},
    {"1", "1", "1", "2", "2", "3"}};
// Eleven letters, matching abaixo(11) in limpo. Seven of them are T, so T comes up in about 64% of
// draws.
constexpr char kTiposBenef[] = "TTTTTTTCCFO";  // mostly the holder

// Latest entry year, and the year of each clean notice date.
constexpr int kAnoAnalise = 2026;
// The year-month check refuses years past the current one plus five; end
// dates stay below that even for a run made in the year of analysis.
constexpr int kUltimoAnoFim = 2030;

// splitmix64: small, fast, and the same sequence on every platform (the
// standard distributions are not).
struct Rng {
    // The whole state of the generator. The additions and multiplications in next wrap modulo
    // 2^64, which is well defined for unsigned integers.
    std::uint64_t s;
    std::uint64_t next() {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n-1 from the top 31 bits of a draw. n must be positive, as it is the divisor.
    int abaixo(int n) { return static_cast<int>((next() >> 33) % static_cast<std::uint64_t>(n)); }
    // Both ends are included: entre(1, 12) is 1 + abaixo(12). hi must not be below lo.
    int entre(int lo, int hi) { return lo + abaixo(hi - lo + 1); }
    // Scales the top 53 bits to a double in [0, 1), so a p of 0 never succeeds and a p of 1 always
    // does.
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1p-53 < p; }
};

// The values of one record before formatting. An empty string is written as a blank field; numbers
// need the separate null flags because 0 is a value of its own.
struct Registro {
    bool excluido = false;
    std::string codEmp, cpf, nasc, sexo, produto, plano, inicio, fim, uf, tabua, tipoBenef,
        evento, aviso, motivo;
    int codigo = 1;
    std::int64_t valor = 0;  // cents
    bool valorNulo = false;
    std::int64_t numero = 0;
    bool numeroNulo = false;
    char fumante = ' ';
};

// Writes YYYYMMDD digit by digit without checking that the date exists; the arguments are the
// caller's responsibility.
void data(std::string& s, int ano, int mes, int dia) {
    char b[9];
    b[0] = static_cast<char>('0' + ano / 1000 % 10);
    b[1] = static_cast<char>('0' + ano / 100 % 10);
    b[2] = static_cast<char>('0' + ano / 10 % 10);
    b[3] = static_cast<char>('0' + ano % 10);
    b[4] = static_cast<char>('0' + mes / 10);
    b[5] = static_cast<char>('0' + mes % 10);
    b[6] = static_cast<char>('0' + dia / 10);
    b[7] = static_cast<char>('0' + dia % 10);
    s.assign(b, 8);
}

// Year of a YYYYMMDD text, or 0 when it is too short to hold one, which covers the blank date.
int ano(const std::string& d) { return d.size() < 4 ? 0 : std::stoi(d.substr(0, 4)); }

// Weights run from n+1 down to 2, and a remainder of 0 or 1 gives digit 0. For 123456789 the sum
// is 210, 210 % 11 is 1, 11 - 1 is 10, and the last % 10 makes it 0. With that 0 appended the sum
// is 255, the remainder 2 and the second digit 9.
char digitoCpf(const char* d, int n) {
    int soma = 0;
    for (int k = 0; k < n; ++k) soma += (d[k] - '0') * (n + 1 - k);
    return static_cast<char>('0' + (11 - soma % 11) % 11 % 10);
}

// Nine equal digits are drawn again, so the number of draws used can vary, though not for a given
// seed.
void cpfValido(Rng& r, std::string& s) {
    char d[11];
    do {
        for (int k = 0; k < 9; ++k) d[k] = static_cast<char>('0' + r.abaixo(10));
    } while (std::count(d, d + 9, d[0]) == 9);
    // The order matters: the second check digit is computed over the first one too.
    d[9] = digitoCpf(d, 9);
    d[10] = digitoCpf(d, 10);
    s.assign(d, 11);
}

// Pads to six digits, 42 becoming 000042. n must not need more than six characters, or the
// unsigned subtraction wraps; the caller draws 1 to 2999.
void codigoPlano(std::string& s, int n) {
    s = std::to_string(n);
    s.insert(0, 6 - s.size(), '0');
}

// These must remain the first three products of each row of kProdutos, because limpo and aplica
// treat positions 3 to 5 as not exempt. The comparison is case-sensitive.
bool isento(const std::string& produto) {
    return produto == "VGA" || produto == "VGB" || produto == "VGC";
}

// Which faults fit a table: a fault is only planted where its effect on the
// counters is exactly the one stated.
std::vector<Falha> aplicaveis(int tipo, int ordem) {
    if (ordem == 1) {
        std::vector<Falha> v = {Falha::CpfDigito,         Falha::CpfTamanho,
                                Falha::PlanoSemZeros,     Falha::InicioMesTreze,
                                Falha::CodigoForaDominio, Falha::TabuaOutroSexo,
                                Falha::NascBrancoNaoIsento, Falha::NascBrancoMinusculo,
                                Falha::NascMaiorInicio,   Falha::InicioBranco,
                                Falha::FimZerado,         Falha::ValorNulo,
                                Falha::Excluido};
        // The income layout has no UF field, so its position is -1 and erroDom would have no
        // counter to increment.
        if (tipo != 3) v.push_back(Falha::UfForaDominio);
        return v;
    }
    // The order has a meaning: sorteia replaces AvisoMesTreze by the entry after it, here
    // AvisoBranco, once the cap is reached.
    return {Falha::CpfDigito,        Falha::CpfTamanho,          Falha::PlanoSemZeros,
            Falha::EventoMesZero,    Falha::AvisoMesTreze,       Falha::AvisoBranco,
            Falha::MotivoForaDominio, Falha::SexoForaDominio,    Falha::NascBrancoNaoIsento,
            Falha::NascBrancoMinusculo, Falha::NascMaiorEvento,  Falha::ValorNulo,
            Falha::Excluido};
}

// Generates one table. It keeps references to the options and the manifest, so both must outlive
// it, and escreve is meant to run once, since the plan and the cap counters are not reset.
class GeradorArquivo {
public:
    // tipo * 2 + ordem differs for each of the eight tables (1 and 2 for kind 0, 7 and 8 for kind
    // 3), so tables made from one seed draw different sequences.
    GeradorArquivo(const Opcoes& o, int ordem, Manifesto& m)
        : o_(o), ordem_(ordem), m_(m), arq_(ordem == 1 ? m.ativos : m.saidas),
          campos_(defs(o.tipo, ordem)),
          rng_{o.semente * 0x2545F4914F6CDD1Dull + static_cast<std::uint64_t>(o.tipo * 2 + ordem)} {
        // A role the layout lacks stays at -1. Errors may therefore be counted only for roles the
        // table has, which aplicaveis takes care of.
        pos_.fill(-1);
        for (std::size_t i = 0; i < campos_.size(); ++i) {
            pos_[static_cast<int>(campos_[i].papel)] = static_cast<int>(i);
            // Counters are added in layout order, so an index from pos_ is valid in both campos_
            // and arq_.campos.
            arq_.campos.push_back({campos_[i].nome, 0, 0});
        }
        arq_.tabela = ordem == 1 ? tabelaAtivos(o.tipo) : tabelaSaidas(o.tipo);
        falhas_ = aplicaveis(o.tipo, ordem);
    }

    // With a null out the draws and the counting are the same and only the bytes are left out, so
    // the manifest matches that of a written file.
    void escreve(std::int64_t n, dbf::DbfFileWriter* out) {
        planeja(n);
        std::string rec(out ? static_cast<std::size_t>(out->recordLength()) : 0, ' ');
        std::size_t proximo = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            // A new Registro each time keeps null flags and blanks from carrying over from the
            // record before.
            Registro r;
            limpo(r);
            std::optional<Falha> f;
            // plano_ is sorted by record, so one cursor is enough. A planned record makes no
            // taxaFalhas draw, and no record gets more than one fault.
            if (proximo < plano_.size() && plano_[proximo].first == i) {
                f = plano_[proximo++].second;
            } else if (o_.taxaFalhas > 0 && rng_.chance(o_.taxaFalhas)) {
                f = sorteia();
            }
            // The fault goes in before counting, because conta reads the altered notice date,
            // reason, sex and deletion mark.
            if (f) aplica(*f, r);
            conta(r);
            if (out) {
                monta(r, rec);
                out->addRawRecord(rec);
            }
        }
    }

private:
    // Gives each applicable fault a record of its own, before any record is generated. n below 2
    // leaves no place after the first record, and n - 1 would be a zero divisor.
    void planeja(std::int64_t n) {
        if (!o_.todasAsFalhas || n < 2) return;
        std::vector<Falha> lista;
        for (Falha f : falhas_)
            if (f != Falha::AvisoMesTreze || o_.maxForaDaTabela > 0) lista.push_back(f);
        // Record 1 onwards: the first record stays clean and gives the company.
        for (Falha f : lista) {
            // Stops when all n - 1 places are taken, as the search for a free one below would not
            // end. With n = 5, four faults are planned and the rest are dropped.
            if (static_cast<std::int64_t>(plano_.size()) >= n - 1) break;
            std::int64_t p;
            do {
                p = 1 + static_cast<std::int64_t>(rng_.next() % static_cast<std::uint64_t>(n - 1));
            } while (std::any_of(plano_.begin(), plano_.end(), [&](auto& e) { return e.first == p; }));
            plano_.emplace_back(p, f);
            // Planned ones use up the cap first, so random draws get only what remains of it.
            if (f == Falha::AvisoMesTreze) ++foraPlanejados_;
        }
        // escreve compares just the next entry with the current record, so the plan must be in
        // record order.
        std::sort(plano_.begin(), plano_.end());
    }

    // Picks evenly from falhas_. With a cap of 1 already used by the plan, each further
    // AvisoMesTreze becomes the next fault in the list.
    Falha sorteia() {
        const int k = rng_.abaixo(static_cast<int>(falhas_.size()));
        Falha f = falhas_[static_cast<std::size_t>(k)];
        if (f == Falha::AvisoMesTreze) {
            if (foraSorteados_ + foraPlanejados_ >= o_.maxForaDaTabela)
                f = falhas_[static_cast<std::size_t>(k + 1) % falhas_.size()];
            else
                ++foraSorteados_;
        }
        return f;
    }

    // A random day of the year. The draws are separate statements: the order
    // in which function arguments are evaluated is unspecified, and the same
    // seed must give the same bytes whatever the compiler.
    void diaDoAno(std::string& s, int a) {
        // Days stop at 28 so that the date exists in every month.
        const int mes = rng_.entre(1, 12);
        const int dia = rng_.entre(1, 28);
        data(s, a, mes, dia);
    }

    int idx(Papel p) const { return pos_[static_cast<int>(p)]; }
    // Null and domain errors go to the counters of the field that carries the role; p must be in
    // this table's layout.
    void erroNulo(Papel p) { ++arq_.campos[static_cast<std::size_t>(idx(p))].erroNulo; }
    void erroDom(Papel p) { ++arq_.campos[static_cast<std::size_t>(idx(p))].erroDom; }

    // Fills a record that should raise no error counter. Values are drawn even for roles the
    // layout lacks, such as the UF in the income table; monta simply does not write them.
    void limpo(Registro& r) {
        const int tipo = o_.tipo;
        r.codEmp = m_.codEmpresa;
        cpfValido(rng_, r.cpf);
        const bool masc = rng_.chance(0.5);
        r.sexo = masc ? "M" : "F";
        if (rng_.chance(0.03)) r.sexo = masc ? "m" : "f";  // the domain ignores letter case
        // About 35% of records take one of the three exempt products, the others one of the last
        // three.
        r.produto = kProdutos[tipo][rng_.chance(0.35) ? rng_.abaixo(3) : 3 + rng_.abaixo(3)];
        const int anoNasc = renda(tipo) ? rng_.entre(1930, 1975) : rng_.entre(1940, 2000);
        diaDoAno(r.nasc, anoNasc);
        // Only exempt products may lack a birth date in a clean record; for the others a blank is
        // a planted fault counted in prodSemDataNasc.
        if (isento(r.produto) && rng_.chance(0.15)) r.nasc.clear();
        codigoPlano(r.plano, rng_.entre(1, 2999));
        // The largest result is 9999999998, so the number has ten digits and exactly fills its
        // field.
        r.numero = 1000000000 + static_cast<std::int64_t>(rng_.next() % 8999999999ull);
        if (ordem_ == 1) {
            // Entry comes at least 18 years after birth, 50 for income, and not before 1995. The
            // latest births still leave a range: 1975 + 50 is 2025 and 2000 + 18 is 2018, both
            // below 2026.
            const int anoIni = rng_.entre(std::max(anoNasc + (renda(tipo) ? 50 : 18), 1995), kAnoAnalise);
            diaDoAno(r.inicio, anoIni);
            // About a quarter have no end date, written as eight nines. The others end in a later
            // year than they start: an entry in 2026 ends between 2027 and 2030.
            if (anoIni + 1 > kUltimoAnoFim || rng_.chance(0.25)) r.fim = "99999999";
            else diaDoAno(r.fim, rng_.entre(anoIni + 1, kUltimoAnoFim));
            r.uf = kUfs[rng_.abaixo(27)];
            r.tabua = tabuas(masc)[rng_.abaixo(3)];
            // The ranges leave out 9 for income and 7 for the other kinds, the codes planted by
            // CodigoForaDominio.
            r.codigo = renda(tipo) ? rng_.entre(1, 4) : rng_.entre(1, 5);
            if (renda(tipo)) {
                r.valor = rng_.entre(150000, 2500000);
            } else {
                // In cents, so 100,000.00 to 500,009.99. The second draw is a separate statement
                // to keep the order of draws fixed.
                r.valor = std::int64_t{rng_.entre(10000, 50000)} * 1000;
                r.valor += rng_.abaixo(1000);
            }
            r.tipoBenef = std::string(1, kTiposBenef[rng_.abaixo(11)]);
            // Of twenty outcomes, two leave the field blank, five give T and thirteen give F.
            const int f = rng_.abaixo(20);
            r.fumante = f < 2 ? ' ' : f < 7 ? 'T' : 'F';
        } else {
            const int mesAviso = rng_.entre(1, 12), diaAviso = rng_.entre(1, 28);
            data(r.aviso, kAnoAnalise, mesAviso, diaAviso);
            // The event falls zero to two months before the notice. A January notice with a delay
            // of 2 gives month -1, which becomes November of the previous year.
            const int atraso = rng_.abaixo(3);
            int mesEv = mesAviso - atraso, anoEv = kAnoAnalise;
            if (mesEv < 1) {
                mesEv += 12;
                --anoEv;
            }
            // In the same month the event day is drawn up to the notice day, so the event is never
            // later than the notice.
            data(r.evento, anoEv, mesEv, atraso == 0 ? rng_.entre(1, diaAviso) : rng_.entre(1, 28));
            const auto& mot = kMotivos[tipo];
            r.motivo = mot[static_cast<std::size_t>(rng_.abaixo(static_cast<int>(mot.size())))];
            // A blank exit value is normal in this table and is not counted as an error.
            r.valorNulo = rng_.chance(0.2);
            r.valor = std::int64_t{rng_.entre(1000, 900000)} * 100;
            r.valor += rng_.abaixo(100);
        }
    }

    // Each case changes the clean record and raises exactly the counters that change should move.
    // A new fault needs its case here, a place in aplicaveis and a name in nomeFalha.
    void aplica(Falha f, Registro& r) {
        ++arq_.plantadas[static_cast<int>(f)];
        switch (f) {
        case Falha::CpfDigito:
            // Adding 1 modulo 10 always gives a different digit, 9 turning into 0, so the check is
            // sure to fail.
            r.cpf[10] = static_cast<char>('0' + (r.cpf[10] - '0' + 1) % 10);
            erroDom(Papel::Cpf);
            break;
        case Falha::CpfTamanho:
            r.cpf.resize(10);
            erroDom(Papel::Cpf);
            break;
        case Falha::PlanoSemZeros:
            // Plans go up to 2999, so at least two leading zeros are lost: 002999 becomes 2999.
            r.plano = std::to_string(std::stoi(r.plano));
            erroDom(Papel::Plano);
            break;
        case Falha::InicioMesTreze:
            r.inicio.replace(4, 2, "13");
            erroDom(Papel::Inicio);
            break;
        case Falha::UfForaDominio:
            r.uf = "ZZ";
            erroDom(Papel::Uf);
            break;
        case Falha::CodigoForaDominio:
            r.codigo = renda(o_.tipo) ? 9 : 7;
            erroDom(Papel::Codigo);
            break;
        case Falha::TabuaOutroSexo: {
            // limpo sometimes writes the sex in lower case, so both forms must be recognised
            // before taking the other list.
            const bool masc = r.sexo == "M" || r.sexo == "m";
            r.tabua = tabuas(!masc)[rng_.abaixo(3)];
            erroDom(Papel::Tabua);
            break;
        }
        case Falha::NascBrancoNaoIsento:
            r.produto = kProdutos[o_.tipo][3 + rng_.abaixo(3)];
            r.nasc.clear();
            ++arq_.prodSemDataNasc;
            break;
        case Falha::NascBrancoMinusculo:
            // isento does not match the lower-case code, so the missing birth date counts, yet no
            // domain error is recorded for the product.
            r.produto = "vgb";
            r.nasc.clear();
            ++arq_.prodSemDataNasc;
            break;
        case Falha::NascMaiorInicio:
            // The entry date typed again, a day later, as the birth date.
            data(r.nasc, ano(r.inicio), std::stoi(r.inicio.substr(4, 2)), std::stoi(r.inicio.substr(6, 2)) + 1);
            ++arq_.nascMaior;
            break;
        case Falha::InicioBranco:
            // This fault moves two counters, the field's null errors and nascMaior, and the second
            // needs a filled birth date.
            r.inicio.clear();
            erroNulo(Papel::Inicio);
            // A filled birth date is greater than a blank one.
            if (r.nasc.empty()) data(r.nasc, 1970, 6, 15);
            ++arq_.nascMaior;
            break;
        case Falha::FimZerado:
            r.fim = "00000000";
            erroDom(Papel::Fim);
            break;
        case Falha::ValorNulo:
            // In the exits table a blank value is allowed, so the required number is blanked there
            // instead.
            if (ordem_ == 1) {
                r.valorNulo = true;
                erroNulo(Papel::Valor);
            } else {
                r.numeroNulo = true;
                erroNulo(Papel::Numero);
            }
            break;
        case Falha::EventoMesZero:
            r.evento.replace(4, 2, "00");
            erroDom(Papel::Evento);
            break;
        case Falha::AvisoMesTreze:
            r.aviso.replace(4, 2, "13");
            erroDom(Papel::Aviso);
            // Kept for the whole manifest rather than per table. conta gives this record no
            // monthly cell, because 13 is past the last month.
            ++m_.foraDaTabela;
            break;
        case Falha::AvisoBranco:
            // A blank notice gets no monthly cell either, but is not added to foraDaTabela.
            r.aviso.clear();
            erroNulo(Papel::Aviso);
            if (r.nasc.empty()) data(r.nasc, 1970, 6, 15);
            ++arq_.nascMaior;
            break;
        case Falha::MotivoForaDominio:
            // The reason still lands in the monthly table: conta takes the first digit of 150,
            // hence reason 1, and the whole code 4 for income.
            r.motivo = renda(o_.tipo) ? "4" : "150";
            erroDom(Papel::Motivo);
            break;
        case Falha::SexoForaDominio:
            // conta puts anything other than M or m in the female count, this value included.
            r.sexo = "I";
            erroDom(Papel::Sexo);
            break;
        case Falha::NascMaiorEvento:
            // The notice date typed again, a day later, as the birth date:
            // later than both dates, counted once.
            data(r.nasc, ano(r.aviso), std::stoi(r.aviso.substr(4, 2)), std::stoi(r.aviso.substr(6, 2)) + 1);
            ++arq_.nascMaior;
            break;
        case Falha::Excluido:
            // The record counts as written but not as visited, and no error counter moves,
            // whatever company code it carries.
            r.excluido = true;
            r.codEmp = "99999";
            break;
        }
    }

    // Counts what a run sees of the record beyond its planted fault: the
    // record itself and its cell of the monthly exits table.
    void conta(const Registro& r) {
        ++arq_.escritos;
        if (r.excluido) return;
        ++arq_.registros;
        // Only exits with a notice date long enough to hold a month can reach the monthly table.
        if (ordem_ != 2 || r.aviso.size() < 6) return;
        const int mes = std::stoi(r.aviso.substr(4, 2));
        // Income reasons are the whole code; the other kinds use the first digit, so 300 is reason
        // 3. A notice of 20260315 with reason 300 goes to mensal[2][2].
        const int motivo = renda(o_.tipo) ? std::stoi(r.motivo) : r.motivo[0] - '0';
        if (mes < 1 || mes > 12 || motivo < 1 || motivo > 9) return;
        auto& c = m_.mensal[static_cast<std::size_t>(mes - 1)][static_cast<std::size_t>(motivo - 1)];
        if (r.sexo == "M" || r.sexo == "m") ++c.qtdM;
        else ++c.qtdF;
    }

    // Left-aligned, cut at w and padded with blanks. The full width is written because rec still
    // holds the previous record.
    static void texto(std::string& rec, std::size_t off, std::size_t w, const std::string& v) {
        const std::size_t n = std::min(w, v.size());
        std::memcpy(&rec[off], v.data(), n);
        std::memset(&rec[off + n], ' ', w - n);
    }

    // Right-aligned decimal, with a point before the last `dec` digits.
    static void numero(std::string& rec, std::size_t off, std::size_t w, std::int64_t v, int dec) {
        // Digits are collected from the last to the first and then copied from the right edge.
        // 1234567 with two decimals becomes 12345.67. v is expected to be zero or more.
        char b[24];
        int n = 0;
        std::uint64_t u = static_cast<std::uint64_t>(v);
        for (int k = 0; k < dec; ++k) {
            b[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        }
        if (dec > 0) b[n++] = '.';
        // Running at least once gives a digit before the point: 5 cents is written 0.05, and zero
        // without decimals is 0.
        do {
            b[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        std::size_t k = w;
        // A number wider than the field would lose its leading digits, as the copy stops at the
        // left edge.
        for (int i = 0; i < n && k > 0; ++i) rec[off + --k] = b[i];
        std::memset(&rec[off], ' ', k);
    }

    void monta(const Registro& r, std::string& rec) const {
        // The first byte of a DBF record is its deletion mark, so the fields start at offset 1.
        rec[0] = r.excluido ? '*' : ' ';
        std::size_t off = 1;
        for (const auto& c : campos_) {
            const auto w = static_cast<std::size_t>(c.largura);
            switch (c.papel) {
            case Papel::CodEmp: texto(rec, off, w, r.codEmp); break;
            case Papel::Cpf: texto(rec, off, w, r.cpf); break;
            case Papel::Nasc: texto(rec, off, w, r.nasc); break;
            case Papel::Sexo: texto(rec, off, w, r.sexo); break;
            case Papel::Produto: texto(rec, off, w, r.produto); break;
            case Papel::Plano: texto(rec, off, w, r.plano); break;
            case Papel::Inicio: texto(rec, off, w, r.inicio); break;
            case Papel::Fim: texto(rec, off, w, r.fim); break;
            case Papel::Uf: texto(rec, off, w, r.uf); break;
            case Papel::Tabua: texto(rec, off, w, r.tabua); break;
            case Papel::TipoBenef: texto(rec, off, w, r.tipoBenef); break;
            case Papel::Evento: texto(rec, off, w, r.evento); break;
            case Papel::Aviso: texto(rec, off, w, r.aviso); break;
            case Papel::Motivo: texto(rec, off, w, r.motivo); break;
            case Papel::Codigo: numero(rec, off, w, r.codigo, 0); break;
            case Papel::Numero:
                // A number field filled with blanks is how the format stores a null.
                if (r.numeroNulo) std::memset(&rec[off], ' ', w);
                else numero(rec, off, w, r.numero, 0);
                break;
            case Papel::Valor:
            case Papel::ValorSaida:
                if (r.valorNulo) std::memset(&rec[off], ' ', w);
                else numero(rec, off, w, r.valor, c.decimais);
                break;
            case Papel::Fumante: rec[off] = r.fumante; break;
            case Papel::Qtd: break;
            }
            // Offsets are the running sum of the widths, so rec must be one byte longer than all
            // the widths together.
            off += w;
        }
    }

    const Opcoes& o_;
    int ordem_;
    Manifesto& m_;
    // Refers to m_.ativos or m_.saidas, so counting here writes straight into the manifest.
    ManifestoArquivo& arq_;
    const std::vector<CampoDef>& campos_;
    Rng rng_;
    std::array<int, kPapeis> pos_{};
    std::vector<Falha> falhas_;
    // Pairs of record index and fault, with no index repeated.
    std::vector<std::pair<std::int64_t, Falha>> plano_;
    std::int32_t foraPlanejados_ = 0;
    std::int32_t foraSorteados_ = 0;
};

} // namespace

// Names follow the order of Falha, since the enum value is the index. Some literals are split
// after an escape because a hex escape takes in every hex digit that follows, such as the d of
// digo.
const char* nomeFalha(Falha f) {
    static constexpr const char* nomes[kFalhas] = {
        "CPF com d\xEDgito verificador errado",
        "CPF com 10 d\xEDgitos",
        "c\xF3" "digo de plano sem zeros \xE0 esquerda",
        "data de in\xED" "cio com m\xEAs 13",
        "UF fora do dom\xEDnio",
        "c\xF3" "digo num\xE9rico fora do dom\xEDnio",
        "t\xE1" "bua do outro sexo",
        "nascimento em branco, produto n\xE3o isento",
        "nascimento em branco, produto em min\xFAsculas",
        "nascimento depois do in\xED" "cio",
        "data de in\xED" "cio em branco",
        "data de fim zerada",
        "n\xFAmero obrigat\xF3rio em branco",
        "data do evento com m\xEAs 00",
        "data de aviso com m\xEAs 13",
        "data de aviso em branco",
        "motivo de sa\xED" "da fora do dom\xEDnio",
        "sexo fora do dom\xEDnio",
        "nascimento depois do evento",
        "registro exclu\xED" "do",
    };
    return nomes[static_cast<int>(f)];
}

const char* tabelaAtivos(int tipo) { return validation::kindOf(tipo).activeTable; }

const char* tabelaSaidas(int tipo) { return validation::kindOf(tipo).exitsTable; }

const char* empresaDoTipo(int tipo) {
    static constexpr const char* e[4] = {"01457", "02283", "03391", "04526"};
    // The mask keeps the index between 0 and 3 for any argument.
    return e[tipo & 3];
}

// Built from the same defs that monta walks, which keeps the file header and the record bytes in
// agreement.
std::vector<dbf::FieldSpec> leiaute(int tipo, int ordem) {
    std::vector<dbf::FieldSpec> v;
    for (const auto& c : defs(tipo, ordem)) v.push_back({c.nome, c.tipo, c.largura, c.decimais, 0});
    return v;
}

Opcoes opcoesExemplo(int tipo) {
    Opcoes o;
    o.tipo = tipo;
    // With 400 and 240 records there is room for every applicable fault, 14 at most in one table.
    o.registrosAtivos = 400;
    o.registrosSaidas = 240;
    o.semente = 20260101u + static_cast<unsigned>(tipo);
    o.taxaFalhas = 0.01;
    o.todasAsFalhas = true;
    // One message box in the survival and income examples, none in the others.
    o.maxForaDaTabela = (tipo == 0 || tipo == 3) ? 1 : 0;
    return o;
}

Manifesto gera(const Opcoes& o, const std::string& pasta) {
    // Checked first because the kind is used as an index into the product and reason tables.
    if (o.tipo < 0 || o.tipo > 3) throw std::runtime_error("file kind must be 0 to 3");
    Manifesto m;
    m.tipo = o.tipo;
    m.codEmpresa = o.codEmpresa.empty() ? empresaDoTipo(o.tipo) : o.codEmpresa;
    // COD_EMP is five bytes wide; another length would be cut or padded by texto.
    if (m.codEmpresa.size() != 5) throw std::runtime_error("company code must have 5 characters");
    for (int ordem = 1; ordem <= 2; ++ordem) {
        // A new generator per table restarts the draws, so the exits do not depend on how many
        // active records were asked for.
        GeradorArquivo g(o, ordem, m);
        const auto n = ordem == 1 ? o.registrosAtivos : o.registrosSaidas;
        if (pasta.empty()) {
            g.escreve(n, nullptr);
            continue;
        }
        const std::string nome = ordem == 1 ? tabelaAtivos(o.tipo) : tabelaSaidas(o.tipo);
        dbf::DbfFileWriter out(pasta + "/" + nome + ".DBF", leiaute(o.tipo, ordem));
        g.escreve(n, &out);
        // Called after the last record has been added.
        out.finish();
    }
    return m;
}

} // namespace ledra::gerador
