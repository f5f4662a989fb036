/*
 * Turns a script table into a filled mining record. Each setting is looked up on its own, so a
 * table may carry just some of the keys, and the drop list is sorted once it is complete. Of the
 * running fields, only the hit points left are set here; the others keep their initial values.
 */
#include "game/gameplay/AsteroidMiningData.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "game/database/ScriptValue.h"

namespace zorva {

AsteroidMiningData AsteroidMiningData::fromScriptTable(const Sqrat::Object& table) {
    AsteroidMiningData data;
    const ScriptValue root(table);
    if (root.isNull()) return data;

    ScriptValue value;
    if (root.find("miningHP", value)) {
        data.miningHP = value.toFloat();
        // The running count starts equal to the full amount, as nothing has been mined yet.
        data.miningHPLeft = data.miningHP;
    }
    // Fewer than two numbers read the missing ends as 0 (an absent element
    // is a null value, which reads as 0).
    if (root.find("oreBunches", value)) {
        data.oreBunches = grelt::utils::randIntRange(value.at(0).toInt32(), value.at(1).toInt32());
    }
    if (root.find("destructedMeshes", value) && value.hasSlots()) {
        value.forEach([&data](const ScriptValue&, const ScriptValue& set) {
            std::vector<grelt::Id> meshes;
            if (set.hasSlots()) {
                set.forEach([&meshes](const ScriptValue&, const ScriptValue& path) { meshes.push_back(path.toId()); });
            }
            // A set without slots still adds an empty list, so each set keeps its place in the
            // order the script gives.
            data.destructedMeshes.push_back(std::move(meshes));
        });
    }
    if (root.find("debrisSettings", value)) {
        const ScriptValue range = value.get("texture_index");
        // Both ends are pulled in by 0.01 to keep the range strictly inside the script's whole
        // numbers: [2, 5] becomes 2.01 to 4.99.
        data.debrisTextureIndexMin = static_cast<float>(range.at(0).toInt32()) + 0.01f;
        data.debrisTextureIndexMax = static_cast<float>(range.at(1).toInt32()) - 0.01f;
    }
    if (root.find("goods", value) && value.hasSlots()) {
        value.forEach([&data](const ScriptValue&, const ScriptValue& entry) {
            GoodsDrop drop;
            drop.id = entry.get("id").toId();
            drop.probability = entry.get("probability").toFloat();
            drop.minCount = entry.get("minCount").toInt32();
            drop.maxCount = entry.get("maxCount").toInt32();
            data.goods.push_back(drop);
        });
    }
    std::sort(data.goods.begin(), data.goods.end(),
              [](const GoodsDrop& a, const GoodsDrop& b) { return a.probability < b.probability; });
    return data;
}

} // namespace zorva
