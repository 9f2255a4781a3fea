#pragma once
// How many processors this process may run on: the ones its affinity mask
// allows (a container's or taskset's share), not the machine's count.

namespace ledra::platform {

// At least 1.
int usableProcessors();

// Whether the standard error is a terminal (a progress line is drawn only
// there; a log file or a pipe gets none).
bool standardErrorIsTerminal();

} // namespace ledra::platform
