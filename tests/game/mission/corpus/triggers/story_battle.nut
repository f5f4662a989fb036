function triggers() { return StoryBattleTriggers("OBJ_FLAMY_OUTPOST", { soft = 250, loot = ["goods_ore_iron"], xp = 20 }); }
