#pragma once
// Record-level findings, for callers that want to know which record broke
// which rule. The run reports them only when an observer is given; without
// one it does no work for them. A finding carries its facts in parts; the
// front ends word them.
#include "rulebook/Kind.h"

#include <compare>
#include <cstdint>
#include <optional>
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
    RunError,         // the error that ended the run
    FileSize          // the header's record count disagrees with the file's size
};

// An input file's size against its header, as the reader found it at open.
// The run reads the whole records the file holds whatever the header says;
// a disagreement tells of a file cut short (or grown) since it was written.
struct FileSizeFact {
    std::int64_t headerRecords = 0;  // the count the header states
    std::int64_t fileRecords = 0;    // whole records in the file, deleted ones included
    std::int64_t partialBytes = 0;   // bytes of a last record cut short; 0 none
    bool agrees() const { return headerRecords == fileRecords && partialBytes == 0; }
    bool operator==(const FileSizeFact&) const = default;
};

// The rule's code in the record-level listing ("nulo", "cpf", ...).
const char* ruleCode(Rule r);

// One side of a structure finding: the catalogue's row or the file's field.
struct FieldShape {
    bool present = false;
    std::string_view name;
    std::optional<std::int32_t> type, size;  // a catalogue cell may hold no number
    bool operator==(const FieldShape&) const = default;
};

struct Finding {
    Role role = Role::None;
    std::string_view tableName;    // e.g. "AT_SOB"
    std::int64_t recordNumber = 0; // position in the file, deleted records counted; 0 none
    std::string_view fieldName;    // empty when the finding is about no field
    int fieldPosition = 0;         // from 1; 0 none
    Rule rule = Rule::Null;
    std::string_view value;        // the value as it stands in the record (Windows-1252)
    std::string_view qualifier;    // Domain with depende: the depende field's value

    // The parts of each rule; zero or empty where they do not apply.
    std::int64_t foundLength = 0, expectedLength = 0;  // Length: the trimmed text's and the rule's
    std::string_view product;            // BirthDateBlank: the trimmed PRODUTO
    std::string_view comparedField;      // BirthAfterStart/Event: the earlier date's field
    std::string_view comparedValue;      // BirthAfterStart: that field's value
    std::string_view alsoComparedField;  // BirthAfterEvent: DATA_AVISO too, when both are earlier
    std::int32_t month = 0, reason = 0;  // ExitOutOfTable: the notice's month, the reason read
    std::string_view expectedCompany;    // SecondCompany: the company code the file is bound to
    FieldShape expected, found;          // Structure: the catalogue's row, the file's field
    std::string_view errorText;          // RunError: the error's text
    FileSizeFact fileSize;               // FileSize: the header's count against the file's
};

// What a listing caps its rows by: one file, one field, one rule.
struct FindingKey {
    Role role = Role::None;
    int fieldPosition = 0;
    Rule rule = Rule::Null;
    static FindingKey of(const Finding& f) { return {f.role, f.fieldPosition, f.rule}; }
    auto operator<=>(const FindingKey&) const = default;
};

class FindingObserver {
public:
    virtual ~FindingObserver() = default;
    virtual void onFinding(const Finding& f) = 0;

    // How many findings of one key this observer makes use of; past them it
    // only counts. 0: every one. A run may then hand it the first ones of a
    // key, in their order among all the others, and the rest as a count.
    virtual std::int64_t findingsUsedPerKey() const { return 0; }
    // `count` more findings of like's key, each met after more than
    // findingsUsedPerKey() of that key had been handed to onFinding.
    virtual void onFindingsLeftOut(const Finding& like, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) onFinding(like);
    }
};

} // namespace ledra::validation
