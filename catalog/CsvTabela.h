#pragma once
// The catalogue's reviewable source form: a CSV file whose header cells name
// the DBF columns with their types (name:type:width[:decimals]) and whose
// rows become the table's records, turned into Windows-1252. Lines starting
// with '#' and blank lines are comments.
#include "dbf/DbfWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace ledra::catalogo {

struct TabelaCsv {
    std::vector<dbf::FieldSpec> colunas;
    std::vector<std::vector<std::string>> linhas;  // Windows-1252, one cell per column
    std::vector<int> linhasFonte;                  // source line of each row, for messages
};

// Reads the CSV text (UTF-8). Every cell must fit its column: a text longer
// than its width, a number that is not one or does not fit, a character that
// Windows-1252 lacks, or a row with the wrong number of cells is an error
// (ledra::Error, "<origem>:<line>: <what>"), never a silent cut.
TabelaCsv leCsv(std::string_view utf8, const std::string& origem);

// The DBF table of the rows, in their order.
dbf::DbfWriter montaDbf(const TabelaCsv& t);

} // namespace ledra::catalogo
