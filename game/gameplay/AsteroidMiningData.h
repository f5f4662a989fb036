#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Id.h"
#include "sqrat.h"

namespace zorva {

// The mining settings an ore-bearing asteroid carries: how much mining it
// takes, how many ore bunches it releases, which goods those may hold, which
// mesh sets it breaks into, and which frames of the debris atlas its mining
// debris shows. Read once from a script table when the asteroid is made and
// kept as a copy in the asteroid's data under "mining_data"; the mining
// process keeps the running state of that one asteroid in the same copy.
struct AsteroidMiningData {
    struct GoodsDrop {
        grelt::Id id;
        float probability = 0.0f;
        std::int32_t minCount = 0;
        std::int32_t maxCount = 0;
    };

    std::vector<std::vector<grelt::Id>> destructedMeshes;
    float miningHP = 0.0f;
    std::int32_t oreBunches = 0;
    // Ascending probability: the drop roll takes the first entry that passes,
    // so the rarest goods are tried first.
    std::vector<GoodsDrop> goods;
    float debrisTextureIndexMin = 0.0f;
    float debrisTextureIndexMax = 0.0f;

    bool miningStarted = false;
    float miningHPLeft = 0.0f;
    std::int32_t oreBunchesSpawned = 0;
    std::int32_t oreBunchesTotal = 0;

    // Never fails: a null table gives the all-zero record, a missing key
    // leaves its fields at zero, a missing or non-numeric number reads as 0.
    // "oreBunches" is drawn here, once per read, from [least, greatest].
    static AsteroidMiningData fromScriptTable(const Sqrat::Object& table);
};

} // namespace zorva
