/*
 * Works on path text alone and never touches the disk. normalizePath converts separators first and
 * then folds the steps, and getFileDirectory builds on its result. pathConcatenate and
 * isSafeRelativePath take the raw text instead, so they check for both kinds of separator
 * themselves.
 */
#include "engine/core/FileSystemHelpers.h"

#include <vector>

namespace grelt::FileSystemHelpers {

void convertSeparators(std::string& path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
}

std::string normalizePath(std::string_view input) {
    std::string path(input);
    if (path.empty()) {
        return path;
    }
    convertSeparators(path);
    const bool rooted = path.front() == '/';
    const bool trailingSlash = path.back() == '/';

    // Fold with a stack of steps so that chains such as "a/b/c/../../d" come
    // out as "a/d".
    std::vector<std::string_view> steps;
    // The steps are views into path, so path must not change from here until the result is built.
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty() || step == ".") {
            continue;
        }
        if (step == "..") {
            // A ".." removes the step before it. With nothing left to remove it is kept for a
            // relative path and dropped for a rooted one: "../a" stays "../a", while "/../a"
            // becomes "a".
            if (!steps.empty() && steps.back() != "..") {
                steps.pop_back();
            } else if (!rooted) {
                steps.push_back(step);
            }
            continue;
        }
        steps.push_back(step);
    }

    std::string result;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            result += '/';
        }
        result.append(steps[i]);
    }
    // The check for an empty result keeps "a/../" from turning into "/", which would name the
    // root.
    if (trailingSlash && !result.empty()) {
        result += '/';
    }
    if (result.empty() && path == "/") {
        return "/";
    }
    return result;
}

std::string getFileDirectory(std::string_view path) {
    const std::string normal = normalizePath(path);
    // The normalised text has already lost its leading '/', so "/a" gives an empty directory,
    // while "/a/b" gives "a/".
    const std::size_t slash = normal.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return normal.substr(0, slash + 1);
}

std::string pathConcatenate(std::string_view directory, std::string_view file) {
    if (directory.empty()) {
        return std::string(file);
    }
    if (file.empty()) {
        return std::string(directory);
    }
    if (file.front() == '/' || file.front() == '\\') {
        return {};
    }
    std::string result(directory);
    if (result.back() != '/' && result.back() != '\\') {
        result += '/';
    }
    result.append(file);
    return result;
}

bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') {
        return false;
    }
    if (path.size() >= 2 && path[1] == ':') {
        return false;
    }
    std::size_t start = 0;
    // Whole steps are compared, so "a..b" passes and "a/.." fails. Start may equal the size after
    // a final separator; that last step is empty, and the next start ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (path.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return path.find('\0') == std::string_view::npos;
}

} // namespace grelt::FileSystemHelpers
