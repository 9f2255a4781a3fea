// Writes one listing of awkward values in both CSV forms, for the read-back
// test (csv_read_back.py): qvd_csv_forms COMMON.csv SPREADSHEET.csv.
#include "listing/FindingListing.h"
#include "validation/Findings.h"

#include <fstream>
#include <iostream>
#include <string>

namespace {

using ledra::listing::CsvStyle;
using ledra::listing::FindingListing;
using ledra::listing::ListingFormat;
using ledra::validation::Finding;
using ledra::validation::Role;
using ledra::validation::Rule;

// Windows-1252 values as a record may hold them: both separators, quotes,
// every kind of line end, blanks, accents, a byte the code page leaves
// undefined, a leading "=" a spreadsheet would take for a formula.
const char* const kValues[] = {
    "plain", "", "   ", "a;b", "a,b", ";,;", "\"", "\"\"", "say \"hi\"", "\"quoted;\"", "l1\nl2", "l1\r\nl2",
    "cr\r", "\n", "tab\there", "Jo\xE3o", "S\xC3O PAULO, SP; BR", "\x81", "=1+1", " ; ",
};

bool write(const char* path, const CsvStyle& style) {
    std::ofstream out(path, std::ios::binary);
    FindingListing listing(out, ListingFormat::Csv, 2, 0, style);
    int record = 0;
    for (const char* value : kValues) {
        Finding f;
        f.role = record % 2 ? Role::Exits : Role::Active;
        f.tableName = record % 2 ? "SA_SOB" : "AT_SOB";
        f.recordNumber = ++record;
        f.fieldName = "CAMPO";
        f.fieldPosition = record;
        f.rule = Rule::Domain;
        f.value = value;
        f.qualifier = value;
        listing.onFinding(f);
    }
    Finding length;
    length.role = Role::Active;
    length.tableName = "AT_SOB";
    length.fieldName = "NOME";
    length.fieldPosition = 99;
    length.rule = Rule::Length;
    length.foundLength = 3;
    length.expectedLength = 12;
    for (int r = 1; r <= 5; ++r) {  // the last three left out: a closing row
        length.recordNumber = 100 + r;
        length.value = "a;\"b\"";
        listing.onFinding(length);
    }
    listing.finish(std::string("Arquivo \"x;y,z.DBF\"\r\nn\xE3o encontrado"));
    if (out.flush()) return true;
    std::cerr << "qvd_csv_forms: cannot write " << path << '\n';
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "uso: qvd_csv_forms COMUM.csv PLANILHA.csv\n";
        return 2;
    }
    const bool common = write(argv[1], CsvStyle{});
    const bool spreadsheet = write(argv[2], CsvStyle::spreadsheet(';'));
    return common && spreadsheet ? 0 : 1;
}
