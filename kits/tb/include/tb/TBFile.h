#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tb {

// Read-only file access for everything the toolkit loads (layouts, skins,
// fonts, language, images). The host installs its own opener so that files
// come from its data source; without one, files are read from disk.
class TBFile {
public:
    // Backed by an int, so that any mode a caller passes is a value the
    // opener can look at and refuse.
    enum TBFileMode : int { MODE_READ };
    using Opener = std::function<TBFile*(const char* filename, TBFileMode mode)>;

    virtual ~TBFile() = default;
    virtual long Size() = 0;
    // Reads up to elemCount elements of elemSize bytes; returns the count read.
    virtual size_t Read(void* buf, size_t elemSize, size_t elemCount) = 0;

    // Null when the file cannot be opened. The caller owns the result.
    static TBFile* Open(const char* filename, TBFileMode mode);
    // Replaces the opener (an empty function restores reading from disk).
    static void SetOpener(Opener opener);

    // Reads the whole file; false when it cannot be opened or read.
    static bool ReadAll(const char* filename, std::vector<char>& out);
};

// Joins a path from a data file onto the folder of the file that named it,
// keeping the result inside the data tree: an absolute path, or one whose
// ".." steps climb above the tree's root, gives false.
bool tb_resolve_data_path(const std::string& including_file, const std::string& relative, std::string& out);

}  // namespace tb
