/*
 * Hands each libFuzzer input, unchanged, to fuzzCompanyList and returns its result.
 */
#include "fuzz/Targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return ledra::fuzz::fuzzCompanyList(data, size);
}
