function triggers() { return ExplorationTriggers(); }
