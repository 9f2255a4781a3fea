#pragma once
// The state one validation run carries from step to step: the run's own
// values, the current file's, and the buffers the per-field checks reuse.
// It counts nothing: the walk of a file's records counts into a FileCounts
// of its own, and the catalogue, loaded once, is shared read-only by every
// thread.
#include "dbf/DbfTable.h"
#include "rulebook/Catalogue.h"
#include "rulebook/Kind.h"
#include "validation/FileCounts.h"
#include "validation/Findings.h"
#include "validation/Run.h"
#include "validation/RunHost.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ledra::validation {

// Fields the checks read by name, resolved at their first use in a file.
struct NamedFields {
    dbf::DbfField* codEmp = nullptr;
    dbf::DbfField* produto = nullptr;
    dbf::DbfField* dataNasc = nullptr;
    dbf::DbfField* dataIngr = nullptr;
    dbf::DbfField* datInicio = nullptr;
    dbf::DbfField* datEvento = nullptr;
    dbf::DbfField* dataAviso = nullptr;
    dbf::DbfField* motSaida = nullptr;
    dbf::DbfField* sexo = nullptr;
    // The depende field of each structure row, by row index.
    std::vector<dbf::DbfField*> depende;
    // The file's fields by position, filled when its record loop starts; the
    // field checks take their field from here when it is filled.
    std::vector<dbf::DbfField*> byIndex;
};

struct RunContext {
    RunHost& host;
    const FormatSettings& formats;
    FindingObserver* observer = nullptr;  // null: findings cost nothing
    RunOutcome* outcome = nullptr;
    const std::atomic<bool>* stop = nullptr;  // null: the run cannot be stopped
    const Kind& kind;
    int currentYear = 0;
    int threads = 0;  // for the record loop; 0: as the file's size suggests

    const Catalogue& catalogue;

    std::string anoAnalise;
    std::string codEmpresa;
    std::string nomeEmpresa;

    // The file being read.
    std::string nomeTabela;
    Role role = Role::None;
    bool arquivoValido = false;
    bool estruturaOk = false;
    dbf::DbfTable* dados = nullptr;
    NamedFields named;
    // Set by a walk on several threads that an error ended: the record the
    // error came at, which the cursor of `dados` does not stand on.
    std::optional<std::int64_t> failedAt;
    // Where a record's checks raised the error that ended the walk (its role
    // and path left to the run); and the field a record check was reading
    // when it raised one, noted only then.
    std::optional<ErrorPlace> errorPlace;
    const dbf::DbfField* failedField = nullptr;

    // Reused text buffers, so the record walk does not allocate per field.
    std::string valueText;
    std::string scratch;

    RunContext(RunHost& h, const FormatSettings& fs, const Catalogue& c, const Kind& k)
        : host(h), formats(fs), kind(k), catalogue(c) {}

    // Ends the run by RunStopped when someone has asked it to stop.
    void checkStop() const {
        if (stop && stop->load(std::memory_order_relaxed)) throw RunStopped();
    }

    // A field by name, looked up once per file; the reader's error when the
    // file lacks it.
    dbf::DbfField& field(dbf::DbfField*& cache, const char* name) {
        if (!cache) cache = &dados->FieldByName(name);
        return *cache;
    }

    // A line of the report that says what is wrong with the current file,
    // kept in its outcome too.
    void fileError(const std::string& line) {
        host.appendLine(line);
        if (outcome) (role == Role::Active ? outcome->active : outcome->exits).errors.push_back(line);
    }

    void report(Finding f) {
        f.role = role;
        f.tableName = nomeTabela;
        observer->onFinding(f);
    }

    // A finding about one field of the current record, for the caller to
    // add the rule's parts to; and one that has none.
    Finding fieldFinding(const dbf::DbfField& f, Rule rule);
    void reportField(const dbf::DbfField& f, Rule rule) { report(fieldFinding(f, rule)); }
};

// The bytes of a field as they stand in the current record.
std::string_view rawText(dbf::DbfTable& table, const dbf::DbfField& f);

inline Finding RunContext::fieldFinding(const dbf::DbfField& f, Rule rule) {
    Finding fd;
    fd.recordNumber = dados->RecNo();
    fd.fieldName = f.FullName();
    fd.fieldPosition = f.Index() + 1;
    fd.rule = rule;
    fd.value = rawText(*dados, f);
    return fd;
}

} // namespace ledra::validation
