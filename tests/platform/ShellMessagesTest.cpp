// The shell's failure codes and what the user is told for each.
#include "platform/ShellOpener.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The texts are compared word for word with a copy kept here, so a changed message must be changed
// in both places.
TEST(ShellMessages, EveryCodeOfTheTableHasItsTextAndNoOtherCodeShowsAnything) {
    const std::map<int, std::string> messages = {
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "Windows 95 only: The operating system denied access to the specified file."},
        {8, "Windows 95 only: There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred."},
        {27, "The filename association is incomplete or invalid."},
        {28, "The DDE transaction could not be completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not be completed because other DDE transactions were being processed."},
        {31, "There is no application associated with the given filename extension."},
        {32, "Windows 95 only: The specified dynamic-link library was not found."},
    };
    // Runs from below zero to well past the highest code in the table, so the gaps, such as 4 or
    // 12 to 25, are checked along with both ends.
    for (int code = -2; code <= 300; ++code) {
        const char* text = ledra::platform::shellErrorMessage(code);
        const auto it = messages.find(code);
        if (it == messages.end()) {
            // A code without a message answers null, not an empty string.
            EXPECT_EQ(text, nullptr) << "code " << code;
        } else {
            // Stops the test on null, because building a std::string from a null pointer in the
            // next check would be undefined behaviour.
            ASSERT_NE(text, nullptr) << "code " << code;
            EXPECT_EQ(std::string(text), it->second) << "code " << code;
        }
    }
}

} // namespace
