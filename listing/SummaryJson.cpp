#include "listing/SummaryJson.h"

#include "listing/FindingListing.h"
#include "listing/OutcomeJson.h"
#include "listing/TextFormats.h"
#include "platform/Encoding.h"
#include "base/FormatSettings.h"
#include "platform/Sha256.h"

#include <string_view>

namespace ledra::listing {

using platform::cp1252ToUtf8;
using validation::FileOutcome;
using validation::RunOutcome;

namespace {


void percentage(JsonWriter& w, const char* numberKey, const char* textKey, std::int32_t count, std::int32_t total,
                const FormatSettings& fs) {
    if (total < 1) {
        w.key(numberKey).null();
        w.key(textKey).null();
        return;
    }
    // Both forms come from the report's own formatting, so they cannot drift
    // from the text report.
    FormatSettings plain;
    plain.decimalSeparator = '.';
    plain.thousandSeparator = ',';
    std::string number;
    for (const char c : formatPercent(count, total, plain))
        if (c != ',' && c != '%') number += c;
    w.key(numberKey).rawNumber(number);
    w.key(textKey).string(cp1252ToUtf8(formatPercent(count, total, fs)));
}

void file(JsonWriter& w, const FileOutcome& f, validation::Role role, int kind, const FormatSettings& fs) {
    w.beginObject();
    w.key("tabela").string(cp1252ToUtf8(f.tableName));
    w.key("caminho").string(cp1252ToUtf8(f.path));
    w.key("informado").boolean(f.given);
    w.key("aberto").boolean(f.opened);
    w.key("estruturaOk").boolean(f.structureOk);
    w.key("valido").boolean(f.valid);
    w.key("blocoNoRelatorio").boolean(f.blockWritten);
    w.key("registros").number(f.records);
    // The file's size against its header; null for a file not opened.
    w.key("tamanhoDoArquivo");
    if (f.fileSize) {
        w.beginObject();
        w.key("confere").boolean(f.fileSize->agrees());
        w.key("registrosNoCabecalho").number(f.fileSize->headerRecords);
        w.key("registrosNoArquivo").number(f.fileSize->fileRecords);
        w.key("bytesDeRegistroIncompleto").number(f.fileSize->partialBytes);
        w.endObject();
    } else {
        w.null();
    }
    // The file as it was opened: its name without the folder, its size and,
    // when the run hashed it, the SHA-256 of exactly those bytes.
    w.key("conteudo");
    if (f.input) {
        w.beginObject();
        w.key("nome").string(platform::utf8Text(f.input->baseName.native));
        w.key("bytes").number(static_cast<std::int64_t>(f.input->size));
        w.key("sha256");
        f.input->sha256 ? w.string(platform::hexText(*f.input->sha256)) : w.null();
        w.endObject();
    } else {
        w.null();
    }
    w.key("campos").beginArray();
    for (const auto& field : f.fields) {
        w.beginObject();
        w.key("campo").string(cp1252ToUtf8(field.name));
        w.key("posicao").number(field.position);
        w.key("erroNulo").number(field.erroNulo);
        percentage(w, "percentualNulo", "percentualNuloTexto", field.erroNulo, f.records, fs);
        w.key("erroDom").number(field.erroDom);
        percentage(w, "percentualDom", "percentualDomTexto", field.erroDom, f.records, fs);
        w.endObject();
    }
    w.endArray();
    w.key("produtosSemDataNascimento").number(f.prodSemDataNasc);
    w.key("nascimentoMaior").beginObject();
    // A run refused for want of a kind has no wording for the active file's check.
    const validation::Kind* k = validation::findKind(kind);
    w.key("descricao");
    if (k || role == validation::Role::Exits)
        w.string(cp1252ToUtf8(k ? validation::nascMaiorTexto(role, *k) : validation::kBirthAfterEventText));
    else
        w.null();
    w.key("quantidade").number(f.nascMaior);
    percentage(w, "percentual", "percentualTexto", f.nascMaior, f.records, fs);
    w.endObject();
    w.endObject();
}


} // namespace

std::string summaryJson(const RunOutcome& o, const FormatSettings& fs, int exitStatus) {
    JsonWriter w(true);
    w.beginObject();
    // The document's own layout has a number of its own, raised whenever a
    // field changes meaning or goes (fields are only ever added within one).
    w.key("versaoDoResumo").number(kSummaryVersion);
    w.key("programa");
    writeProgram(w);
    // The catalogue judged by; null when the run ended before reading it.
    w.key("catalogo");
    writeCatalogueIdentity(w, o.catalogue);
    w.key("tipo");
    writeKind(w, o.kind);

    w.key("inicio");
    o.startedAt ? w.string(cp1252ToUtf8(formatDateTime(*o.startedAt, fs))) : w.null();
    w.key("fim");
    o.endedAt ? w.string(cp1252ToUtf8(formatDateTime(*o.endedAt, fs))) : w.null();

    w.key("periodo");
    writePeriod(w, o);

    w.key("empresa");
    writeCompany(w, o);

    w.key("arquivos").beginObject();
    w.key("ativos");
    file(w, o.active, validation::Role::Active, o.kind, fs);
    w.key("saidas");
    file(w, o.exits, validation::Role::Exits, o.kind, fs);
    w.endObject();

    w.key("tabelaMensal");
    if (o.exits.blockWritten) writeMonthlyTable(w, o);
    else w.null();

    w.key("errosDeArquivo").beginArray();
    for (const FileOutcome* f : {&o.active, &o.exits})
        for (const auto& line : f->errors) w.string(cp1252ToUtf8(line));
    w.endArray();
    w.key("avisos").beginArray();
    for (const FileOutcome* f : {&o.active, &o.exits})
        if (!f->notice.empty()) w.string(cp1252ToUtf8(f->notice));
    w.endArray();
    w.key("mensagens").beginArray();
    for (const auto& m : o.messages) w.string(cp1252ToUtf8(m));
    w.endArray();

    w.key("concluida").boolean(o.completed);
    w.key("erro");
    o.error ? w.string(cp1252ToUtf8(*o.error)) : w.null();
    w.key("motivoErro");
    o.errorReason.empty() ? w.null() : w.string(cp1252ToUtf8(o.errorReason));
    // Only where a record's checks raised the error, so that every other
    // summary stays as it was.
    if (o.errorPlace) {
        const validation::ErrorPlace& p = *o.errorPlace;
        w.key("localErro").beginObject();
        w.key("arquivo").string(p.role == validation::Role::Exits ? "saidas" : "ativos");
        w.key("caminho").string(cp1252ToUtf8(p.path));
        w.key("registro").number(p.recordNumber);
        w.key("campo");
        p.fieldName.empty() ? w.null() : w.string(cp1252ToUtf8(p.fieldName));
        w.key("valor");
        p.fieldName.empty() ? w.null() : w.string(cp1252ToUtf8(p.value));
        w.key("texto").string(listing::errorPlaceText(p));
        w.endObject();
    }
    w.key("statusSaida").number(exitStatus);
    w.endObject();
    std::string out = w.str();
    out += '\n';
    return out;
}

} // namespace ledra::listing
