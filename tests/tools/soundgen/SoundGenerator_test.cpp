/*
 * Checks the sound generator against the sample banks and against the decoder that plays its
 * files. The list from sampleSounds() drives the tests: each entry is synthesized, encoded or
 * written to disk, and the result is measured or read back. Encoding has to be repeatable, since
 * the test of the written files encodes each sound again and compares the bytes.
 */
#include "tools/soundgen/SoundGenerator.h"

#include "kits/fmod/src/BankReader.h"
#include "kits/fmod/src/SoundDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string, which
// then fails in the caller's comparison or in the bank reader.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SoundGenerator, MakesEverySoundTheSampleBanksName) {
    std::set<std::string> made;
    for (const auto& spec : soundgen::sampleSounds()) {
        EXPECT_TRUE(made.insert(spec.path).second) << spec.path << " is made twice";
    }
    // A set, because several events may name the same sound.
    std::set<std::string> named;
    const std::filesystem::path banks = std::filesystem::path(GRELT_SOURCE_DIR) / "data/audio/Mobile";
    int bankFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(banks)) {
        ++bankFiles;
        FMOD::detail::BankDefinition bank;
        std::string error;
        // Everything in the folder has to be a readable bank, so a stray file there fails the
        // test.
        ASSERT_EQ(FMOD::detail::readBank(readFile(entry.path()), bank, error), FMOD_OK)
            << entry.path() << ": " << error;
        for (const auto& event : bank.events) {
            named.insert(event.sound);
        }
    }
    EXPECT_EQ(bankFiles, 8);
    // Equal sets work both ways: a bank may not name a sound that is not made, and no sound is
    // made that no bank names.
    EXPECT_EQ(named, made);
}

TEST(SoundGenerator, EverySoundDecodesAndIsAudible) {
    for (const auto& spec : soundgen::sampleSounds()) {
        SCOPED_TRACE(spec.path);
        std::string error;
        const std::string bytes = soundgen::encodeSound(spec, error);
        // An empty result is how encodeSound reports failure, with the reason in error.
        ASSERT_FALSE(bytes.empty()) << error;
        FMOD::detail::SampleData decoded;
        ASSERT_EQ(FMOD::detail::decodeSound(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), decoded),
                  FMOD_OK);
        // Frames, not single samples, are divided by the rate, so the number of channels does not
        // change the length. The length may be off by 0.01 seconds, or by 0.5 for music.
        const double seconds = static_cast<double>(decoded.frameCount()) / decoded.sampleRate;
        // Music rounds to whole beats.
        EXPECT_NEAR(seconds, spec.seconds, spec.recipe == soundgen::Recipe::Music ? 0.5 : 0.01);
        float peak = 0.0f;
        for (float s : decoded.samples) {
            peak = std::max(peak, std::fabs(s));
        }
        // A peak of 0.3 rules out silence and near silence, and 1.0 is the largest value a sample
        // may have. The absolute value counts swings to both sides.
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
    }
}

TEST(SoundGenerator, SameSpecMakesTheSameBytes) {
    const auto& specs = soundgen::sampleSounds();
    // The first and the last sound stand for the whole list.
    for (const auto* spec : {&specs.front(), &specs.back()}) {
        std::string error;
        EXPECT_EQ(soundgen::encodeSound(*spec, error), soundgen::encodeSound(*spec, error)) << spec->path;
    }
}

TEST(SoundGenerator, LoopsMeetThemselvesWithoutAJump) {
    for (const auto& spec : soundgen::sampleSounds()) {
        // Only these two recipes are held to a seamless loop; the other sounds are skipped.
        if (spec.recipe != soundgen::Recipe::Hum && spec.recipe != soundgen::Recipe::Ambience) {
            continue;
        }
        SCOPED_TRACE(spec.path);
        const soundgen::Pcm pcm = soundgen::synthesize(spec);
        // The step from the last sample to the first is no larger than the
        // largest step inside the loop.
        float largest = 0.0f;
        for (std::size_t i = 1; i < pcm.samples.size(); ++i) {
            largest = std::max(largest, std::fabs(pcm.samples[i] - pcm.samples[i - 1]));
        }
        // The 1 percent leaves room for rounding: with a largest step of 0.05 inside the loop, the
        // step across the seam may be 0.0505.
        EXPECT_LE(std::fabs(pcm.samples.front() - pcm.samples.back()), largest * 1.01f);
    }
}

TEST(SoundGenerator, WritesFilesUnderTheRoot) {
    // The process id keeps runs from several checkouts at once apart.
    const std::filesystem::path root =
        std::filesystem::path(testing::TempDir()) / ("soundgen_root_" + std::to_string(::getpid()));
    // Process ids are used again, and files left by an earlier run would upset the count below.
    std::filesystem::remove_all(root);
    std::string error;
    ASSERT_TRUE(soundgen::writeSampleSounds(root, error)) << error;
    for (const auto& spec : soundgen::sampleSounds()) {
        std::string bytes = soundgen::encodeSound(spec, error);
        EXPECT_EQ(readFile(root / spec.path), bytes) << spec.path;
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Adds 1 for a file and 0 for a folder, so the folders made on the way do not count.
        files += entry.is_regular_file();
    }
    EXPECT_EQ(files, soundgen::sampleSounds().size()) << "no temporary file is left behind";
    std::filesystem::remove_all(root);
}

} // namespace
