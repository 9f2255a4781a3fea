#include "listing/FindingListing.h"

#include "listing/TextFormats.h"
#include "platform/Encoding.h"

namespace ledra::listing {

using validation::Finding;
using validation::Rule;

namespace {

const char* const kCsvHeader[] = {"arquivo", "tabela", "registro", "campo", "posicao", "regra",
                                  "valor", "qualificador", "mensagem", "omitidas"};

const char* roleName(int role) {
    switch (role) {
    case 1: return "ativos";
    case 2: return "saidas";
    default: return "";
    }
}

// The run describes some findings in a few fixed words (lengths, the fields
// compared, expected against found); they are put into Portuguese here, word
// for word outside quoted values, so the listing reads in one language.
std::string portugueseDetail(std::string_view detail) {
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"expected company ", "empresa esperada "},
        {"unexpected ", "inesperado "},
        {"expected ", "esperado "},
        {", found ", ", encontrado "},
        {", missing", ", ausente"},
        {" type ", " tipo "},
        {" size ", " tamanho "},
        {"length ", "tamanho "},
        {" and ", " e "},
        {"month ", "m\xEAs "},
        {", reason ", ", motivo "},
    };
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < detail.size();) {
        if (detail[i] == '\'') quoted = !quoted;
        bool replaced = false;
        if (!quoted) {
            for (const auto& [en, pt] : kWords) {
                if (detail.substr(i, en.size()) == en) {
                    out += pt;
                    i += en.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += detail[i++];
    }
    return platform::cp1252ToUtf8(out);
}

std::string message(const Finding& f, int kind) {
    std::string m;
    // Whether the run's own description adds anything to the message.
    bool withDetail = false;
    switch (f.rule) {
    case Rule::Null: m = "Campo obrigatório nulo ou em branco"; break;
    case Rule::Length: m = "Tamanho diferente do definido para o campo"; withDetail = true; break;
    case Rule::Cpf: m = "CPF com dígitos verificadores incorretos"; break;
    case Rule::YearMonth: m = "Ano e mês inválidos"; break;
    case Rule::Domain:
        m = "Valor fora da lista de valores permitidos";
        if (!f.qualifier.empty()) m += " para o qualificador '" + platform::cp1252ToUtf8(f.qualifier) + "'";
        break;
    case Rule::BirthDateBlank:
        m = "Data de Nascimento em branco para produto não isento";
        // The run hands the product over as the qualifier.
        if (!f.qualifier.empty()) m += " (PRODUTO '" + platform::cp1252ToUtf8(f.qualifier) + "')";
        break;
    case Rule::BirthAfterStart:
        m = kind == 3 ? "Data de Nascimento maior que Data de Início"
                      : "Data de Nascimento maior que Data de Ingresso";
        withDetail = true;
        break;
    case Rule::BirthAfterEvent: m = "Data de Nascimento maior que Data do Evento ou Aviso"; withDetail = true; break;
    case Rule::ExitOutOfTable: m = "Motivo Saída ou Data de Aviso inválidos"; withDetail = true; break;
    case Rule::SecondCompany: m = "Mais de uma empresa encontrada no arquivo"; withDetail = true; break;
    case Rule::Structure: m = "Estrutura incorreta"; withDetail = true; break;
    case Rule::RunError:
        // The error's own text, as the user is shown it.
        return "Erro que encerrou a crítica: " + platform::cp1252ToUtf8(f.detail);
    }
    if (withDetail && !f.detail.empty()) {
        std::string_view detail = f.detail;
        // The message already says what the birth date was compared with.
        if (detail.substr(0, 11) == "later than ") detail.remove_prefix(11);
        m += " (";
        m += portugueseDetail(detail);
        m += ')';
    }
    return m;
}

// The columns every row of the JSON Lines listing opens with.
void beginJsonRow(JsonWriter& w, int role, const std::string& table, std::int64_t record,
                  const std::string& field, int position, Rule rule) {
    w.beginObject();
    w.key("arquivo").string(roleName(role));
    w.key("tabela").string(table);
    w.key("registro");
    record > 0 ? w.number(record) : w.null();
    w.key("campo");
    field.empty() ? w.null() : w.string(field);
    w.key("posicao");
    position > 0 ? w.number(position) : w.null();
    w.key("regra").string(ruleCode(rule));
}

} // namespace

ListingFormat listingFormatFor(std::string_view path) {
    if (path.size() >= 4) {
        std::string ext(path.substr(path.size() - 4));
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".csv") return ListingFormat::Csv;
    }
    return ListingFormat::JsonLines;
}

const char* ruleCode(Rule r) {
    switch (r) {
    case Rule::Null: return "nulo";
    case Rule::Length: return "tamanho";
    case Rule::Cpf: return "cpf";
    case Rule::YearMonth: return "ano_mes";
    case Rule::Domain: return "dominio";
    case Rule::BirthDateBlank: return "data_nasc_em_branco";
    case Rule::BirthAfterStart: return "nasc_maior_inicio";
    case Rule::BirthAfterEvent: return "nasc_maior_evento";
    case Rule::ExitOutOfTable: return "saida_fora_da_tabela";
    case Rule::SecondCompany: return "segunda_empresa";
    case Rule::Structure: return "estrutura";
    case Rule::RunError: return "erro_de_execucao";
    }
    return "";
}

FindingListing::FindingListing(std::ostream& out, ListingFormat format, std::int64_t limit, int kind)
    : out_(out), format_(format), limit_(limit), kind_(kind) {
    if (format_ == ListingFormat::Csv) {
        buf_.clear();
        appendCsvRow(buf_, std::vector<std::string>(std::begin(kCsvHeader), std::end(kCsvHeader)));
        out_ << buf_;
    }
}

void FindingListing::onFinding(const Finding& f) {
    if (f.rule == Rule::RunError) sawRunError_ = true;
    const Key key{f.role, f.fieldPosition, static_cast<int>(f.rule)};
    auto [it, fresh] = tallies_.try_emplace(key);
    Tally& t = it->second;
    if (fresh) {
        t.role = f.role;
        t.table = std::string(f.tableName);
        t.field = std::string(f.fieldName);
    }
    if (limit_ > 0 && t.written >= limit_) {
        if (t.leftOut++ == 0) cappedOrder_.push_back(key);
        return;
    }
    ++t.written;
    writeRow(f);
}

void FindingListing::writeRow(const Finding& f) {
    buf_.clear();
    const std::string table = platform::cp1252ToUtf8(f.tableName);
    const std::string field = platform::cp1252ToUtf8(f.fieldName);
    const std::string value = platform::cp1252ToUtf8(f.value);
    // Only a closed list has a qualifier of its own; other rules may pass
    // context there, which the message carries instead.
    const std::string qualifier = f.rule == Rule::Domain ? platform::cp1252ToUtf8(f.qualifier) : std::string();
    const std::string text = message(f, kind_);
    if (format_ == ListingFormat::Csv) {
        appendCsvRow(buf_, {roleName(f.role), table, f.recordNumber > 0 ? std::to_string(f.recordNumber) : "",
                            field, f.fieldPosition > 0 ? std::to_string(f.fieldPosition) : "", ruleCode(f.rule),
                            value, qualifier, text, ""});
    } else {
        JsonWriter w;
        beginJsonRow(w, f.role, table, f.recordNumber, field, f.fieldPosition, f.rule);
        // A finding about the file as a whole has no record and so no value.
        w.key("valor");
        f.recordNumber > 0 ? w.string(value) : w.null();
        if (f.rule == Rule::Domain) {
            w.key("qualificador");
            qualifier.empty() ? w.null() : w.string(qualifier);
        }
        w.key("mensagem").string(text);
        w.endObject();
        buf_ = w.str();
        buf_ += '\n';
    }
    out_ << buf_;
    ++rows_;
}

void FindingListing::writeLeftOut(const Key& key, const Tally& t) {
    const Rule rule = static_cast<Rule>(std::get<2>(key));
    const int position = std::get<1>(key);
    const std::string table = platform::cp1252ToUtf8(t.table);
    const std::string field = platform::cp1252ToUtf8(t.field);
    const std::string text = std::to_string(t.leftOut) + (t.leftOut == 1 ? " ocorrência omitida" : " ocorrências omitidas") +
                             " (limite de " + std::to_string(limit_) + " por campo e regra)";
    buf_.clear();
    if (format_ == ListingFormat::Csv) {
        appendCsvRow(buf_, {roleName(t.role), table, "", field, position > 0 ? std::to_string(position) : "",
                            ruleCode(rule), "", "", text, std::to_string(t.leftOut)});
    } else {
        JsonWriter w;
        beginJsonRow(w, t.role, table, 0, field, position, rule);
        w.key("omitidas").number(t.leftOut);
        w.key("mensagem").string(text);
        w.endObject();
        buf_ = w.str();
        buf_ += '\n';
    }
    out_ << buf_;
    ++rows_;
}

void FindingListing::finish(const std::optional<std::string>& runError) {
    if (runError && !sawRunError_) {
        Finding f;
        f.rule = Rule::RunError;
        f.detail = *runError;
        onFinding(f);
    }
    for (const Key& key : cappedOrder_) writeLeftOut(key, tallies_.at(key));
    out_.flush();
}

} // namespace ledra::listing
