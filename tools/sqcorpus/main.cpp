// sqcorpus: compiles scripts and saves each as a bytecode stream, the seeds of
// the saved-closure fuzz target.
//   sqcorpus <output folder> <script.nut>...
// The build runs it over the conformance scripts, so the seeds always carry
// the current stream format and instruction set. Streams left in the folder
// by an earlier run are removed first; scripts that do not compile (the
// conformance suite has some on purpose) are skipped. Fails when no script
// could be saved.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "squirrel.h"

namespace {

namespace fs = std::filesystem;

SQInteger appendBytes(SQUserPointer up, SQUserPointer data, SQInteger size) {
    auto* out = static_cast<std::vector<char>*>(up);
    out->insert(out->end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return size;
}

void discard(HSQUIRRELVM, const SQChar*, ...) {}

// Compiles one script on a fresh machine and returns its stream, or an empty
// vector when it does not compile or cannot be saved.
std::vector<char> compileToStream(const fs::path& script) {
    std::ifstream in(script, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> stream;
    if (!in.good() && !in.eof()) return stream;
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, discard, discard);
    // line information keeps the loader's line table checks in the seeds
    sq_enabledebuginfo(v, SQTrue);
    std::string name = script.filename().string();
    if (SQ_SUCCEEDED(sq_compilebuffer(v, source.data(), static_cast<SQInteger>(source.size()), name.c_str(),
                                      SQFalse))) {
        if (SQ_FAILED(sq_writeclosure(v, appendBytes, &stream))) stream.clear();
    }
    sq_close(v);
    return stream;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sqcorpus <output folder> <script.nut>...\n");
        return 2;
    }
    fs::path outdir(argv[1]);
    std::error_code ec;
    fs::create_directories(outdir, ec);
    if (ec) {
        std::fprintf(stderr, "sqcorpus: cannot create %s: %s\n", outdir.c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& entry : fs::directory_iterator(outdir))
        if (entry.is_regular_file() && entry.path().extension() == ".bin") fs::remove(entry.path());
    int written = 0, skipped = 0;
    for (int i = 2; i < argc; ++i) {
        fs::path script(argv[i]);
        std::vector<char> stream = compileToStream(script);
        if (stream.empty()) {
            ++skipped;
            continue;
        }
        fs::path out = outdir / script.stem();
        out += ".bin";
        std::ofstream file(out, std::ios::binary);
        file.write(stream.data(), static_cast<std::streamsize>(stream.size()));
        if (!file) {
            std::fprintf(stderr, "sqcorpus: cannot write %s\n", out.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("sqcorpus: %d streams written, %d scripts skipped\n", written, skipped);
    return written > 0 ? 0 : 1;
}
