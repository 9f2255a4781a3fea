// The JSON summary of runs that tests of the process do not reach.
#include "listing/SummaryJson.h"

#include <gtest/gtest.h>

#include <string>

namespace ledra::test {
namespace {

// A run refused for want of a kind has no wording of the active file's
// birth-date check (once the income kind's, read from the code -1).
TEST(Summary, ARunWithoutAKindWordsOnlyTheExitsBirthDateCheck) {
    validation::RunOutcome o;
    o.messages.emplace_back("\xC9 necess\xE1rio especificar o tipo de arquivo a ser criticado !");
    const std::string json = listing::summaryJson(o, FormatSettings::brazilian(), 2);
    const auto active = json.find("\"ativos\"");
    const auto exits = json.find("\"saidas\"");
    ASSERT_NE(active, std::string::npos);
    ASSERT_NE(exits, std::string::npos);
    const std::string activePart = json.substr(active, exits - active);
    EXPECT_NE(activePart.find("\"descricao\": null"), std::string::npos) << activePart;
    EXPECT_EQ(json.find("In\xC3\xAD" "cio"), std::string::npos) << json;
    EXPECT_NE(json.find("Data de Nascimento maior que Data do Evento ou Aviso", exits), std::string::npos) << json;
}

} // namespace
} // namespace ledra::test
