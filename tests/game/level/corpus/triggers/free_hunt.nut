function triggers() { return FreeHuntTriggers(); }
