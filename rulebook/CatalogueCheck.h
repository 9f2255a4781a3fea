#pragma once
// The catalogue check behind "qvd-catalogo --verificar": every column, row
// and value of "tabelas.dbf", "anexos.dbf" and "DadosOrn.DBF" that can never
// take effect as meant, found by reading the files through the run's own
// loading code before a submission is blamed for them.
#include "base/FormatSettings.h"
#include "platform/Clock.h"
#include "platform/FilePath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ledra::validation {

enum class Severity {
    Informacao,  // worth knowing, no fault: it changes no status
    Aviso,       // works, but probably not as meant
    Erro         // the row or the file can never work as meant
};

struct CatalogueFinding {
    std::string file;                  // "tabelas.dbf", "anexos.dbf" or "DadosOrn.DBF"
    std::int64_t row = 0;              // record from 1, deleted ones counted; 0: the whole file
    std::vector<std::string> columns;  // the columns involved, as the run names them
    Severity severity = Severity::Erro;
    std::string code;                  // short name of the finding, e.g. "ramo_grafia"
    std::string message;               // Portuguese, Windows-1252
    bool unreadable = false;           // the file could not be read (to its end)
};

struct CatalogueCheck {
    std::vector<CatalogueFinding> findings;  // by file, then by row
    int erros() const;
    int avisos() const;
    int informacoes() const;
    bool unreadable() const;
    // 0 no erro or aviso, 1 avisos only, 2 some erro, 3 a file could not be
    // read; informations change nothing.
    int exitStatus() const;
};

// Checks the three files in folder (with its trailing separator); the
// clock gives the current year, which bounds the years a run accepts.
CatalogueCheck verificaCatalogo(const platform::FilePath& folder, const platform::Clock& clock,
                                const FormatSettings* formats = nullptr);

} // namespace ledra::validation
