/*
 * Turns parts of a RunOutcome into JSON through a JsonWriter that the caller owns and positions.
 * Each function writes exactly one value, an object or null, so the caller must write the key
 * first, as receiptJson does. The functions share no state and do not call one another, so their
 * order is the caller's choice. Text the run holds in Windows-1252 is converted to UTF-8 on its
 * way to the writer.
 */
#include "listing/OutcomeJson.h"

#include "base/Version.h"
#include "platform/Encoding.h"
#include "platform/Sha256.h"
#include "rulebook/Kind.h"

namespace ledra::listing {

void writeProgram(JsonWriter& w) {
    w.beginObject();
    w.key("nome").string("qvd-critica");
    w.key("versao").string(programVersion());
    w.endObject();
}

void writeCatalogueIdentity(JsonWriter& w, const std::optional<validation::CatalogueIdentity>& identity) {
    if (!identity) {
        w.null();
        return;
    }
    w.beginObject();
    w.key("rotulo");
    // The key is already written, so a catalogue without a label still needs a value here: null.
    identity->label ? w.string(platform::cp1252ToUtf8(*identity->label)) : w.null();
    w.key("sha256").string(platform::hexText(identity->digest));
    w.key("arquivos").beginArray();
    for (const auto& f : identity->files) {
        w.beginObject();
        w.key("nome").string(f.name);
        w.key("bytes").number(static_cast<std::int64_t>(f.size));
        w.key("sha256").string(platform::hexText(f.sha256));
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

void writeKind(JsonWriter& w, int code) {
    w.beginObject();
    w.key("codigo").number(code);
    w.key("nome");
    // findKind gives null for a code that is no kind, so the code is still written and only the
    // name is null.
    const validation::Kind* kind = validation::findKind(code);
    kind ? w.string(platform::cp1252ToUtf8(kind->displayName)) : w.null();
    w.endObject();
}

void writeCompany(JsonWriter& w, const validation::RunOutcome& o) {
    w.beginObject();
    w.key("codigo").string(platform::cp1252ToUtf8(o.codEmpresa));
    w.key("nome").string(platform::cp1252ToUtf8(o.nomeEmpresa));
    w.endObject();
}

void writePeriod(JsonWriter& w, const validation::RunOutcome& o) {
    // The year is joined as text: "2023" gives "01/01/2023" and "31/12/2023".
    const std::string year = platform::cp1252ToUtf8(o.anoAnalise);
    w.beginObject();
    w.key("ano").string(year);
    w.key("inicio").string("01/01/" + year);
    w.key("fim").string("31/12/" + year);
    w.endObject();
}

void writeMonthlyTable(JsonWriter& w, const validation::RunOutcome& o) {
    const validation::Kind& kind = validation::kindOf(o.kind);
    w.beginObject();
    w.key("meses").beginArray();
    for (const char* m : kMonthNames) w.string(m);
    w.endArray();
    w.key("motivos").beginArray();
    // The income kind counts reasons 4 to 9 too, but the report shows 1 to 3.
    for (int reason = 1; reason <= kind.monthlyReasons; ++reason) {
        w.beginObject();
        w.key("motivo").number(kind.reasonLabel(reason));
        for (const bool male : {true, false}) {
            w.key(male ? "M" : "F").beginArray();
            for (int month = 0; month < 12; ++month) {
                // Months and reasons are stored from 0: March of reason 1 for men is
                // monthly[2][0].qtdM, the third number in that reason's "M" array.
                const auto& cell = o.monthly[static_cast<std::size_t>(month)][static_cast<std::size_t>(reason - 1)];
                w.number(male ? cell.qtdM : cell.qtdF);
            }
            w.endArray();
        }
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

} // namespace ledra::listing
