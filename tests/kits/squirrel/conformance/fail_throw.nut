throw "custom failure";
