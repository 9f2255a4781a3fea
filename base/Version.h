#pragma once
// The program's version: one number for every program and every result that
// names it, set by the project's version in the build.
namespace ledra {

// E.g. "1.0.0".
const char* programVersion();

} // namespace ledra
