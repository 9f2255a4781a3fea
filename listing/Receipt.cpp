/*
 * Decides whether a finished run can be put into a receipt, reduces its outcome to an exit status,
 * and writes the whole document. The caller asks receiptPossible first; receiptJson does not
 * repeat that test and writes whatever outcome it is given. The document is built in one pass over
 * a single JsonWriter, with the shared parts taken from OutcomeJson and the two input files
 * written by one local helper. ReceiptCheck.cpp reads these keys back by name, so a value that is
 * lacking is written as null and its key stays.
 */
#include "listing/Receipt.h"

#include "listing/OutcomeJson.h"
#include "listing/TextFormats.h"
#include "platform/Encoding.h"
#include "platform/Sha256.h"
#include "rulebook/Kind.h"

#include <cstdio>

namespace ledra::listing {

using platform::cp1252ToUtf8;
using validation::FileOutcome;
using validation::RunOutcome;

namespace {


// yyyy-mm-ddThh:mm:ss, whatever the machine's regional settings.
std::string isoDateTime(const DateTime& t) {
    // The zero padding matters: parseIsoDateTime takes exactly 19 characters with the separators
    // at fixed places, as in 2024-03-05T07:08:09.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.date.year, t.date.month, t.date.day, t.hour,
                  t.minute, t.second);
    return buf;
}

void file(JsonWriter& w, const FileOutcome& f, validation::Role role, int kind) {
    // A file the run never opened (not given, or after the error that ended
    // the run) is named by nothing it read.
    if (!f.input) {
        w.null();
        return;
    }
    w.beginObject();
    w.key("nome").string(platform::utf8Text(f.input->baseName.native));
    w.key("bytes").number(static_cast<std::int64_t>(f.input->size));
    // An empty text stands for a digest that was not calculated; receiptPossible refuses an
    // outcome where an opened file lacks one.
    w.key("sha256").string(f.input->sha256 ? platform::hexText(*f.input->sha256) : std::string());
    w.key("tabela").string(cp1252ToUtf8(f.tableName));
    w.key("estruturaOk").boolean(f.structureOk);
    w.key("valido").boolean(f.valid);
    w.key("registros").number(f.records);
    w.key("registrosNoCabecalho");
    // The header's count is known only when the run recorded a size fact for the file; otherwise
    // null, so that it is not taken for a count of 0.
    f.fileSize ? w.number(f.fileSize->headerRecords) : w.null();
    w.key("campos").beginArray();
    // The order of the fields counts: the comparison pairs two receipts' fields by their place in
    // this array and uses "campo" only to name a difference.
    for (const auto& field : f.fields) {
        w.beginObject();
        w.key("campo").string(cp1252ToUtf8(field.name));
        w.key("posicao").number(field.position);
        w.key("erroNulo").number(field.erroNulo);
        w.key("erroDom").number(field.erroDom);
        w.endObject();
    }
    w.endArray();
    w.key("produtosSemDataNascimento").number(f.prodSemDataNasc);
    w.key("nascimentoMaior").beginObject();
    // The wording depends on both the file's role and the kind; without a valid kind the general
    // text is used.
    const validation::Kind* k = validation::findKind(kind);
    w.key("descricao").string(
        cp1252ToUtf8(k ? validation::nascMaiorTexto(role, *k) : validation::kBirthAfterEventText));
    w.key("quantidade").number(f.nascMaior);
    w.endObject();
    w.endObject();
}


} // namespace

// The tests run in order and the first that fails gives the reason, so a run that was stopped is
// reported as stopped and not as incomplete. why may be null; on success it is cleared, so no old
// reason stays in it.
bool receiptPossible(const RunOutcome& o, std::string* why) {
    const auto no = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (!o.started || !validation::findKind(o.kind)) return no("nenhum tipo de arquivo foi escolhido");
    if (o.stopped) return no("a crítica foi interrompida");
    // An error with a place was raised while judging a record and counts as a verdict, status 3.
    // One without a place says nothing about the records.
    if (o.error && !o.errorPlace)
        return no("um erro fora da crítica de um registro encerrou a crítica, sem veredito");
    if (!o.error && !o.completed) return no("a crítica não chegou ao fim");
    if (!o.catalogue) return no("a crítica não calculou a identidade do catálogo");
    // A file that was never opened passes, since the receipt writes it as null. An opened one
    // needs its digest, without which the receipt could not tie the verdict to its bytes.
    for (const FileOutcome* f : {&o.active, &o.exits})
        if (f->input && !f->input->sha256)
            return no(std::string("o arquivo de ") + (f == &o.active ? "ativos" : "saídas") + " '"
                      + cp1252ToUtf8(f->path) + "' não foi lido até o fim");
    if (why) why->clear();
    return true;
}

// The order decides: an error gives 3 even when findings were counted before it. Whether the run
// was stopped or incomplete is not looked at here; receiptPossible turns those away.
int verdictStatus(const RunOutcome& o) {
    if (!o.started || !validation::findKind(o.kind)) return 2;
    if (o.error) return 3;
    return o.clean() ? 0 : 1;
}

const char* verdictName(int status) {
    // Statuses 2 and 3 share the word "erro"; the number written beside it in the receipt tells
    // them apart.
    return status == 0 ? "limpa" : status == 1 ? "com ocorrências" : "erro";
}

std::string receiptJson(const RunOutcome& o, const FormatSettings& fs) {
    JsonWriter w(true);
    w.beginObject();
    w.key("versaoDoComprovante").number(kReceiptVersion);
    w.key("programa");
    writeProgram(w);

    w.key("catalogo");
    writeCatalogueIdentity(w, o.catalogue);

    // The run's clock: the start the report stamps. A check judges again
    // with it, since the dates' year window moves with the clock.
    w.key("dataHora");
    o.startedAt ? w.string(isoDateTime(*o.startedAt)) : w.null();
    // Worded by the formats passed in, for people to read. compareReceipts looks at neither this
    // nor "dataHora", so another clock text is no difference.
    w.key("dataHoraTexto");
    o.startedAt ? w.string(cp1252ToUtf8(formatDateTime(*o.startedAt, fs))) : w.null();

    w.key("tipo");
    writeKind(w, o.kind);

    w.key("empresa");
    writeCompany(w, o);

    w.key("periodo");
    writePeriod(w, o);

    w.key("arquivos").beginObject();
    w.key("ativos");
    file(w, o.active, validation::Role::Active, o.kind);
    w.key("saidas");
    file(w, o.exits, validation::Role::Exits, o.kind);
    w.endObject();

    // The key is written even without a table, because parseReceipt and compareReceipts both
    // refuse a receipt that lacks it; null means the exits' block was not written.
    w.key("tabelaMensal");
    if (o.exits.blockWritten) writeMonthlyTable(w, o);
    else w.null();

    const int status = verdictStatus(o);
    w.key("veredito").beginObject();
    w.key("resultado").string(verdictName(status));
    w.key("statusSaida").number(status);
    w.key("errosDeArquivo").beginArray();
    for (const FileOutcome* f : {&o.active, &o.exits})
        for (const auto& line : f->errors) w.string(cp1252ToUtf8(line));
    w.endArray();
    w.key("mensagens").beginArray();
    for (const auto& m : o.messages) w.string(cp1252ToUtf8(m));
    w.endArray();
    w.key("erro");
    o.error ? w.string(cp1252ToUtf8(*o.error)) : w.null();
    // Where a record's checks raised the error: by the file's role, not its
    // path, which is another at the desk that checks.
    w.key("localErro");
    if (o.error && o.errorPlace) {
        const validation::ErrorPlace& p = *o.errorPlace;
        w.beginObject();
        w.key("arquivo").string(p.role == validation::Role::Exits ? "saidas" : "ativos");
        w.key("registro").number(p.recordNumber);
        w.key("campo");
        // An error tied to no single field has neither name nor value, so both are null. With a
        // field named, an empty value is written as "" and stays distinct from null.
        p.fieldName.empty() ? w.null() : w.string(cp1252ToUtf8(p.fieldName));
        w.key("valor");
        p.fieldName.empty() ? w.null() : w.string(cp1252ToUtf8(p.value));
        w.endObject();
    } else {
        w.null();
    }
    w.endObject();
    w.endObject();
    std::string out = w.str();
    out += '\n';
    return out;
}

} // namespace ledra::listing
