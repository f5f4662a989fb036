function triggers() { return DaarTriggers("OBJ_DAAR_BOSS", { soft = 2000, xp = 120 }); }
