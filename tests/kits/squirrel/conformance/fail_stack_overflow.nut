print("start\n");
function deeper(n) { return 1 + deeper(n + 1); }
deeper(0);
print("never\n");
