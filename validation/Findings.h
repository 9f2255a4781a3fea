#pragma once
// Record-level findings, for callers that want to know which record broke
// which rule. The run reports them only when an observer is given; without
// one it does no work for them.
#include <cstdint>
#include <string>
#include <string_view>

namespace ledra::validation {

enum class Rule {
    Null,             // null rule (erroNulo)
    Length,           // exact length (erroDom)
    Cpf,              // CPF check digits (erroDom)
    YearMonth,        // year-month (erroDom)
    Domain,           // closed list (erroDom)
    BirthDateBlank,   // blank birth date of a non-exempt product (qtdProdSemDataNasc)
    BirthAfterStart,  // birth date after the entry/start date (qtdNascMaiorInicio)
    BirthAfterEvent,  // birth date after the event or notice date (qtdNascMaiorEvento)
    ExitOutOfTable,   // exit month or reason outside the monthly table (message box)
    SecondCompany,    // one-company check failed
    Structure,        // structure mismatch, one per catalogue row that does not match
    RunError          // the error that ended the run
};

const char* ruleName(Rule r);

struct Finding {
    int role = 0;                  // 1 active file, 2 exits file, 0 none
    std::string_view tableName;    // e.g. "AT_SOB"
    std::int64_t recordNumber = 0; // position in the file, deleted records counted; 0 none
    std::string_view fieldName;    // empty when the finding is about no field
    int fieldPosition = 0;         // from 1; 0 none
    Rule rule = Rule::Null;
    std::string_view value;        // the value as it stands in the record (Windows-1252)
    std::string_view qualifier;    // the depende field's value, for Domain with depende
    std::string_view detail;       // extra text (structure: expected vs. found; run error text)
};

class FindingObserver {
public:
    virtual ~FindingObserver() = default;
    virtual void onFinding(const Finding& f) = 0;
};

} // namespace ledra::validation
