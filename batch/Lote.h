#pragma once
// qvd-lote's command line: the options, the batch's run and the join of its
// parts. Everything but main() is here, so the tests reach it without a
// process too.
#include <ostream>
#include <string>
#include <vector>

namespace ledra::batch {

// The arguments after the program's name (UTF-8). Returns the exit status:
// 0 every submission clean, 1 findings or a receipt that differs, 2 usage,
// 3 a submission not validated or an output not written, 128 + the signal
// after an interrupt.
int runLote(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string helpText();

} // namespace ledra::batch
