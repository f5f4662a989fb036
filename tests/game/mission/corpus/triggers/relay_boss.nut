function triggers() { return RelayBossTriggers("OBJ_BIG_PLANET_RELAY", { soft = 900, xp = 60 }, grelt.vec3(0, 0, -140)); }
