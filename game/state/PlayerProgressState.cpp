/*
 * Saves and restores a flat record of flags, counters, id sets and a queue as one JSON object.
 * toJson and fromJson go through the same fields under the same keys, and the two lists have to be
 * kept in step: a key spelled differently on one side means the saved value is not found on
 * loading.
 */
#include "game/state/PlayerProgressState.h"

#include "game/state/SerializationUtils.h"

namespace zorva {

Json::Value PlayerProgressState::toJson() const {
    Json::Value value(Json::objectValue);
    utils::writeIdSet(value, "shownForcedMainMenuLocations", shownForcedMainMenuLocations);
    value["didDied"] = didDied;
    value["miningCount"] = miningCount;
    utils::writeIntSet(value, "bonusesGiven", bonusesGiven);
    // Written as a list and not as a set like bonusesGiven, because the order of the queue is the
    // order in which the bonuses are shown.
    utils::writeIntList(value, "bonusQueue", bonusQueue);
    utils::writeIdSet(value, "givenPredefinedMiningResources", givenPredefinedMiningResources);
    value["introShown"] = introShown;
    value["freehuntInfoPopupShown"] = freehuntInfoPopupShown;
    value["freehuntStartedCount"] = freehuntStartedCount;
    value["playerPurchasedExclusiveShip"] = playerPurchasedExclusiveShip;
    value["gamepadTutorialActionShown"] = gamepadTutorialActionShown;
    value["controlsV2introduced"] = controlsV2introduced;
    value["usedNewMiningSystem"] = usedNewMiningSystem;
    value["latestShownWhatsNewId"] = latestShownWhatsNewId;
    utils::writeIdSet(value, "shownMissionDialogues", shownMissionDialogues);
    return value;
}

void PlayerProgressState::fromJson(const Json::Value& value) {
    // The shape of the value is checked before the first field is touched.
    utils::expectObject(value, "m_playerProgressState");
    utils::readIdSet(value, "shownForcedMainMenuLocations", shownForcedMainMenuLocations);
    // A save made before a field existed lacks its key, so a fresh record keeps the default from
    // the header, such as false here. Loading into a record already in use would keep that
    // record's current value instead.
    utils::readField(value, "didDied", didDied);
    utils::readField(value, "miningCount", miningCount);
    utils::readIntSet(value, "bonusesGiven", bonusesGiven);
    utils::readIntList(value, "bonusQueue", bonusQueue);
    utils::readIdSet(value, "givenPredefinedMiningResources", givenPredefinedMiningResources);
    utils::readField(value, "introShown", introShown);
    utils::readField(value, "freehuntInfoPopupShown", freehuntInfoPopupShown);
    utils::readField(value, "freehuntStartedCount", freehuntStartedCount);
    utils::readField(value, "playerPurchasedExclusiveShip", playerPurchasedExclusiveShip);
    utils::readField(value, "gamepadTutorialActionShown", gamepadTutorialActionShown);
    utils::readField(value, "controlsV2introduced", controlsV2introduced);
    utils::readField(value, "usedNewMiningSystem", usedNewMiningSystem);
    utils::readField(value, "latestShownWhatsNewId", latestShownWhatsNewId);
    utils::readIdSet(value, "shownMissionDialogues", shownMissionDialogues);
}

} // namespace zorva
