/*
 * Joins the report lines into one text and passes it to writeWholeFile in a single call.
 */
#include "validation/ReportFile.h"

#include "platform/OutputFile.h"

namespace ledra::validation {

void writeReportFile(const std::string& pathUtf8, const std::vector<std::string>& lines) {
    std::string text;
    std::size_t size = 0;
    // The 2 is for CR LF.
    for (const auto& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    platform::writeWholeFile(pathUtf8, text);
}

} // namespace ledra::validation
