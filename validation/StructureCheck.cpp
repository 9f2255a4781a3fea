/*
 * Compares the catalogue's structure rows for the current role with the open table's fields,
 * position by position, and leaves the verdict in the run context. With no observer, a row whose
 * position the file lacks ends the comparison at once. With one, the walk goes on so that each
 * mismatch becomes a finding, and a second pass reports the fields no row spoke for. The report
 * gets one error line however many mismatches there are.
 */
#include "validation/StructureCheck.h"

#include "rulebook/ValueText.h"

#include <exception>

namespace ledra::validation {

namespace {

FieldShape shapeOf(const dbf::DbfField& f) {
    return {true, f.FullName(), f.DataType(), f.Size()};
}

// A null f means the file has no field at the row's position, so `found` stays unset. A row
// without a position is reported at 0, since real positions start at 1.
void reportRow(RunContext& ctx, const StructureRow& row, const dbf::DbfField* f) {
    Finding fd;
    fd.fieldName = row.campoTrim;
    fd.fieldPosition = row.ordem.value_or(0);
    fd.rule = Rule::Structure;
    fd.expected = {true, row.campoTrim, row.tipo, row.tamanho};
    if (f) fd.found = shapeOf(*f);
    ctx.report(fd);
}

} // namespace

void verificaEstrutura(RunContext& ctx) {
    dbf::DbfTable& t = *ctx.dados;
    const int count = t.FieldCount();
    // Only kept for the findings: which file positions some row spoke for.
    std::vector<bool> covered;
    if (ctx.observer) covered.assign(static_cast<std::size_t>(count), false);

    bool ok = false;
    try {
        int matches = 0;
        // A listing names every field that does not match, so with an
        // observer a row beyond the file's fields does not end the walk.
        bool beyond = false;
        for (const StructureRow* row : ctx.catalogue.structureRows(ctx.role)) {
            if (!row->ordem || *row->ordem < 1 || *row->ordem > count) {
                // Caught below, so it ends as a plain mismatch and does not leave the function.
                if (!ctx.observer) throw Error("List index out of bounds");
                reportRow(ctx, *row, nullptr);
                beyond = true;
                continue;
            }
            // Catalogue positions count from 1 and table fields from 0: row 3 is judged against
            // Fields(2).
            const int index = *row->ordem - 1;
            dbf::DbfField& f = t.Fields(index);
            const bool match = row->campoTrim == trimView(f.FullName()) && equals(row->tipo, f.DataType())
                               && equals(row->tamanho, f.Size());
            if (match) ++matches;
            if (ctx.observer) {
                // Marked even on a mismatch, which is reported here, so the second pass does not
                // report the field again.
                covered[static_cast<std::size_t>(index)] = true;
                if (!match) reportRow(ctx, *row, &f);
            }
        }
        // Comparing with the file's own count catches extra fields: four matching rows against
        // five fields give 4, not 5, and fail.
        ok = !beyond && matches == count;
        if (!ok && ctx.observer) {
            for (int i = 0; i < count; ++i) {
                if (covered[static_cast<std::size_t>(i)]) continue;
                const dbf::DbfField& f = t.Fields(i);
                Finding fd;
                fd.fieldName = f.FullName();
                fd.fieldPosition = i + 1;
                fd.rule = Rule::Structure;
                fd.found = shapeOf(f);
                ctx.report(fd);
            }
        }
    } catch (const std::exception&) {
        ok = false;
    }
    ctx.estruturaOk = ok;
    if (!ok) ctx.fileError("Erro: estrutura incorreta na tabela " + ctx.nomeTabela);
}

} // namespace ledra::validation
