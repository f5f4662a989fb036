local r = regexp("(a*)*(a*)*(a*)*(a*)*c");
local found = 0;
for (local i = 0; i < 200; i++) {
    try { if (r.search("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab")) found++; } catch (e) { print(e); }
}
