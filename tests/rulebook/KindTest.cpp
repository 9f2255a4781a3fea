// The kinds and roles as the run takes them: a code names a kind or is
// refused.
#include "base/Error.h"
#include "rulebook/Kind.h"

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

} // namespace
} // namespace ledra::test
