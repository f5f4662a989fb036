#pragma once

#include <string>
#include <string_view>

// Path text helpers for resource paths (always written with '/').
namespace grelt::FileSystemHelpers {

// Every '\' becomes '/'.
void convertSeparators(std::string& path);

// Separators converted, repeated '/' and "." steps dropped, "dir/.." folded,
// a leading '/' dropped. ".." that climbs above the start is kept, so the
// result may still leave its tree: check with isSafeRelativePath.
std::string normalizePath(std::string_view path);

// Directory part of the normalised path with its final '/'; empty when the
// path has no '/'.
std::string getFileDirectory(std::string_view path);

// "dir/file" with one separator; empty when the file name starts with a
// separator. Not normalised.
std::string pathConcatenate(std::string_view directory, std::string_view file);

// A non-empty relative path that stays inside the tree it is resolved
// against: not absolute (no leading '/' or '\', no drive letter), no ".."
// step, no NUL. Data files and scripts name paths; they may not leave the
// data tree.
bool isSafeRelativePath(std::string_view path);

} // namespace grelt::FileSystemHelpers
