#pragma once
// The service's pages: the form a submitter sends its files with and the
// page of a run's result, plus the stylesheet and the script they load. The
// server only routes; every word and tag the browser sees is made here.
#include "submission/Submission.h"

#include <string>
#include <string_view>

namespace ledra::web {

struct ResultView {
    std::string id;                     // the result's identifier, 32 lower-case hex
    const submission::Result* result;   // outcome, report lines (Windows-1252), status
    std::string activeName, exitsName;  // the uploads' names as shown (UTF-8, already made safe)
    bool hasReceipt = false;            // whether comprovante.json exists
};

std::string formPage(std::string_view errorUtf8 = {});  // whole HTML document, UTF-8
std::string resultPage(const ResultView& view);          // whole HTML document, UTF-8
std::string stylesheet();
std::string script();

} // namespace ledra::web
