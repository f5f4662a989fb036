// Reading and indexing a 100,000-triangle OBJ mesh (a 224 x 224 quad grid
// with normals and texcoords), with and without de-duplication.
#include "engine/resources/MeshReaders.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string gridObj(int cells) {
    std::string text;
    // Room for about 120 bytes per cell, some 6 MB for 224 cells, so the text seldom has to be
    // moved while it grows.
    text.reserve(static_cast<std::size_t>(cells) * cells * 120);
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
            text += "vt " + std::to_string(float(x) / cells) + " " + std::to_string(float(y) / cells) + "\n";
        }
    }
    // The sheet is flat, so a single normal serves all corners and each face reference ends in /1.
    text += "vn 0 0 1\nusemtl grid\n";
    const int row = cells + 1;
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            // OBJ indices start at 1. With 224 cells a row has 225 points, so the cell at x = 0, y
            // = 1 has a = 226, b = 227, c = 452 and d = 451.
            const int a = y * row + x + 1;
            const int b = a + 1;
            const int c = a + row + 1;
            const int d = a + row;
            auto ref = [](int i) { return std::to_string(i) + "/" + std::to_string(i) + "/1"; };
            text += "f " + ref(a) + " " + ref(b) + " " + ref(c) + "\n";
            text += "f " + ref(a) + " " + ref(c) + " " + ref(d) + "\n";
        }
    }
    return text;
}

// Built on first use, outside the timed loops, and shared by both benchmarks.
const std::string& grid() {
    static const std::string text = gridObj(224);  // 100,352 triangles
    return text;
}

void BM_ReadObjIndexed(benchmark::State& state) {
    const std::string& text = grid();
    for (auto _ : state) {
        // De-duplication can bring 301,056 triangle corners down to 225 x 225 = 50,625 distinct
        // ones.
        auto data = grelt::readObjMesh(text, true);
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * 224 * 224 * 2);
}
BENCHMARK(BM_ReadObjIndexed)->Unit(benchmark::kMillisecond);

void BM_ReadObjUnindexed(benchmark::State& state) {
    const std::string& text = grid();
    for (auto _ : state) {
        auto data = grelt::readObjMesh(text, false);
        benchmark::DoNotOptimize(data);
    }
    // Counts triangles, two per cell, as above, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * 224 * 224 * 2);
}
BENCHMARK(BM_ReadObjUnindexed)->Unit(benchmark::kMillisecond);

} // namespace
