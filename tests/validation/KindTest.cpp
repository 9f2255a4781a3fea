// The kinds and roles as the run takes them: a code names a kind or is
// refused, and the report's header lines stand where their names say.
#include "base/Error.h"
#include "tests/support/TestSupport.h"
#include "validation/Kind.h"
#include "validation/ReportBlock.h"

#include <gtest/gtest.h>

#include <string>

namespace ledra::test {
namespace {

TEST(Kind, ACodeNamesItsKindOrIsRefusedByItself) {
    for (int code = 0; code < 4; ++code) EXPECT_EQ(&validation::kindOf(code), &validation::kKinds[static_cast<std::size_t>(code)]);
    // Each of these once read as a kind: -1 and 7 as income, 4 as survival.
    for (const int code : {-1, 4, 5, 7, 1000}) {
        try {
            (void)validation::kindOf(code);
            ADD_FAILURE() << code << " read as a kind";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Tipo de arquivo inv\xE1lido: " + std::to_string(code));
        }
    }
}

TEST(Kind, TheHeaderWritesTheLinesItsNamesNumber) {
    RecordingHost host;
    host.lines = {"a line of an earlier report"};
    validation::escreveCabecalho(host, "22/12/2026 10:20:30", "2026");
    ASSERT_EQ(host.lines.size(), static_cast<std::size_t>(validation::kHeaderLines));
    EXPECT_EQ(host.lines[validation::kStartLine], "In\xED""cio do processamento: 22/12/2026 10:20:30");
    EXPECT_EQ(host.lines[validation::kPeriodLine], "Per\xEDodo de an\xE1lise: 01/01/2026 a 31/12/2026");
    // Blank until the first file's block names the company over it.
    EXPECT_EQ(host.lines[validation::kCompanyLine], "");
}

} // namespace
} // namespace ledra::test
