/*
 * Joins the report's lines into one text, each ended by CR LF, and hands it whole to the
 * platform's file writer.
 */
#include "validation/ReportFile.h"

#include "platform/OutputFile.h"

namespace ledra::validation {

std::string reportFileText(const std::vector<std::string>& lines) {
    std::string text;
    std::size_t size = 0;
    // Two more bytes for each CR LF.
    for (const auto& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void writeReportFile(const std::string& pathUtf8, const std::vector<std::string>& lines) {
    platform::writeWholeFile(pathUtf8, reportFileText(lines));
}

} // namespace ledra::validation
