/*
 * Turns the catalogue's CSV text into a DBF table in two steps: leCsv parses and checks the text
 * into a TabelaCsv, then montaDbf feeds its rows to a DbfWriter. The first line that is neither
 * blank nor a comment is the header, which coluna turns into the column specs that the later rows
 * are checked against. A line becomes Windows-1252 before divide splits it, so that a cell's size
 * in bytes is its width in characters. The first problem found throws an Error through falha, and
 * no partial table comes back.
 */
#include "catalog/CsvTabela.h"

#include "base/Error.h"
#include "platform/Encoding.h"

#include <charconv>

namespace ledra::catalogo {

namespace {

// Throws with the place in front of the message, as in "a.csv:3: bad width 'x'". It never returns,
// so callers go on after the check as if the value were good.
[[noreturn]] void falha(const std::string& origem, int linha, const std::string& what) {
    throw Error(origem + ":" + std::to_string(linha) + ": " + what);
}

// Splits one CSV line. Quoted cells may hold commas; "" inside them is a
// quote. Unquoted cells are taken as they stand, blanks included, so what a
// reviewer sees is what lands in the table.
std::vector<std::string> divide(std::string_view s, const std::string& origem, int linha) {
    // Starting with one empty cell gives one cell more than there are separating commas: a,,b
    // gives three, the middle one empty, and a trailing comma adds an empty last cell.
    std::vector<std::string> cells(1);
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quoted) {
            if (c == '"') {
                // Looks one byte ahead: a doubled quote goes into the cell as one quote, and the
                // extra step of i keeps its second half from closing the cell, so "a""b" reads as
                // a"b.
                if (i + 1 < s.size() && s[i + 1] == '"') {
                    cells.back() += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cells.back() += c;
            }
        } else if (c == ',') {
            cells.emplace_back();
            wasQuoted = false;
        } else if (c == '"' && cells.back().empty() && !wasQuoted) {
            // A quote opens a quoted cell only at the cell's start; later in an unquoted cell, as
            // in 5"x, it is plain text.
            quoted = wasQuoted = true;
        } else {
            cells.back() += c;
        }
    }
    // leCsv cuts the text at line feeds before this runs, so a quoted cell cannot continue on the
    // next line and ends here instead.
    if (quoted) falha(origem, linha, "unterminated quoted cell");
    return cells;
}

int numero(std::string_view s, const std::string& origem, int linha, const char* what) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: an empty text or one beyond int sets ec, and "12x" stops
    // with ptr short of the end. A minus is accepted here; coluna's range check is what turns a
    // negative width or decimals away.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        falha(origem, linha, std::string("bad ") + what + " '" + std::string(s) + "'");
    return v;
}

dbf::FieldSpec coluna(const std::string& cell, const std::string& origem, int linha) {
    std::vector<std::string> parts(1);
    for (char c : cell) {
        if (c == ':') parts.emplace_back();
        else parts.back() += c;
    }
    // Ten is the longest name a dBase field holds. The type must be exactly one character, since
    // only its first is kept below.
    if (parts.size() < 3 || parts.size() > 4 || parts[0].empty() || parts[0].size() > 10
        || parts[1].size() != 1)
        falha(origem, linha, "header cell '" + cell + "' is not name:type:width[:decimals]");
    dbf::FieldSpec f;
    f.name = parts[0];
    f.type = parts[1][0];
    f.length = numero(parts[2], origem, linha, "width");
    f.decimals = parts.size() == 4 ? numero(parts[3], origem, linha, "decimals") : 0;
    // Decimals take the point and at least one integer digit out of the width, hence length - 2:
    // N:5:3 is accepted (0.000 fills 5), N:5:4 is not. A C or L column may write its decimals only
    // as 0.
    const bool ok = (f.type == 'C' && f.length >= 1 && f.length <= 254 && f.decimals == 0)
                    || (f.type == 'N' && f.length >= 1 && f.length <= 20
                        && (f.decimals == 0 || (f.decimals > 0 && f.decimals <= f.length - 2)))
                    || (f.type == 'L' && f.length == 1 && f.decimals == 0);
    if (!ok) falha(origem, linha, "unsupported column '" + cell + "' (C 1-254, N 1-20, L 1)");
    return f;
}

// A numeric cell: blank (no value), or an optional minus, digits and, when
// the column has decimals, a point and at most that many digits. Written
// right-aligned with exactly the column's decimals.
std::string celulaNumerica(const std::string& v, const dbf::FieldSpec& f, const std::string& origem,
                           int linha) {
    // A blank cell stays empty instead of becoming zero, so "no value" and 0 remain distinct.
    if (v.empty()) return v;
    std::size_t i = v[0] == '-' ? 1 : 0;
    const std::size_t intStart = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    std::string intPart = v.substr(intStart, i - intStart);
    std::string frac;
    // The point is consumed only when the column has decimals; otherwise i stays on it and the end
    // check below rejects the cell, so 3.0 is an error in a whole-number column.
    if (i < v.size() && v[i] == '.' && f.decimals > 0) {
        const std::size_t fs = ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        frac = v.substr(fs, i - fs);
    }
    // At least one integer digit is required, so ".5" and a lone "-" fail, while "3." passes.
    // Surplus decimals are refused, not rounded.
    if (i != v.size() || intPart.empty() || frac.size() > static_cast<std::size_t>(f.decimals))
        falha(origem, linha, "'" + v + "' is not a number for " + f.name);
    std::string out = v.substr(0, intStart) + intPart;
    // Fills up the decimals with zeros: with 2 decimals, -1.5 becomes -1.50 and 3 becomes 3.00.
    if (f.decimals > 0) out += "." + frac + std::string(static_cast<std::size_t>(f.decimals) - frac.size(), '0');
    // Measured after the zeros are added, since they count too: 100 in an N:5:2 column becomes
    // 100.00, six characters, and is refused.
    if (out.size() > static_cast<std::size_t>(f.length))
        falha(origem, linha, "'" + v + "' does not fit " + f.name);
    return out;
}

} // namespace

TabelaCsv leCsv(std::string_view utf8, const std::string& origem) {
    // A byte order mark left in place would stick to the first line, hiding a '#' there or failing
    // the Windows-1252 check.
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    TabelaCsv t;
    bool header = true;
    int linha = 0;
    while (!utf8.empty()) {
        const auto nl = utf8.find('\n');
        std::string_view line = utf8.substr(0, nl);
        utf8.remove_prefix(nl == std::string_view::npos ? utf8.size() : nl + 1);
        // Counts physical lines, comments and blank ones included, so the number in a message is
        // the one an editor shows.
        ++linha;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a '#' in the very first column makes a comment; a row whose first cell begins with
        // '#' has to quote that cell.
        if (line.empty() || line[0] == '#') continue;

        const std::string cp = platform::utf8ToCp1252(line);
        // Converting back and comparing finds any character lost on the way, without relying on
        // the converter to report it.
        if (platform::cp1252ToUtf8(cp) != line)
            falha(origem, linha, "text that Windows-1252 cannot hold (or that is not UTF-8)");
        auto cells = divide(cp, origem, linha);
        if (header) {
            for (const auto& c : cells) t.colunas.push_back(coluna(c, origem, linha));
            header = false;
            continue;
        }
        if (cells.size() != t.colunas.size())
            falha(origem, linha, std::to_string(cells.size()) + " cells where the header has "
                                     + std::to_string(t.colunas.size()));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const auto& f = t.colunas[i];
            auto& v = cells[i];
            if (f.type == 'N') {
                v = celulaNumerica(v, f, origem, linha);
            } else if (f.type == 'L') {
                // An empty logical cell is accepted as well as a single T, F, t, f or ?, and the
                // letter's case is kept.
                if (v.size() > 1 || (v.size() == 1 && std::string_view("TFtf?").find(v[0]) == std::string_view::npos))
                    falha(origem, linha, "'" + v + "' is not T or F for " + f.name);
            } else if (v.size() > static_cast<std::size_t>(f.length)) {
                falha(origem, linha, "'" + platform::cp1252ToUtf8(v) + "' is wider than " + f.name + " ("
                                         + std::to_string(f.length) + ")");
            }
        }
        t.linhas.push_back(std::move(cells));
        // Kept in step with linhas: entry i is the source line of row i.
        t.linhasFonte.push_back(linha);
    }
    // Reached by a text that is empty or holds nothing but comments and blank lines; the number
    // given is that of the last line read, 0 for an empty text.
    if (header) falha(origem, linha, "no header line");
    return t;
}

// Expects cells already checked and formatted by leCsv; it passes them on as they are.
dbf::DbfWriter montaDbf(const TabelaCsv& t) {
    dbf::DbfWriter w(t.colunas);
    for (const auto& l : t.linhas) w.addRecord(l);
    return w;
}

} // namespace ledra::catalogo
