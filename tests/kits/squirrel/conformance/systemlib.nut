// The system library of the sq tool: dates of a given time in UTC, the
// present, environment variables, and failures that say what failed.
function p(x) { print(x + "\n"); }
local d = date(86400 * 365 + 3600 * 5 + 61, 'u'); // 1971-01-01 05:01:01, a Friday
p(d.year + " " + d.month + " " + d.day + " " + d.hour + " " + d.min + " " + d.sec + " " + d.wday + " " + d.yday);
local leap = date(68169600, 'u'); // 1972-02-29
p(leap.month + " " + leap.day + " " + leap.yday);
p(typeof time() + " " + (time() > 1500000000) + " " + typeof date().year);
p(getenv("SQ_CONFORMANCE_NO_SUCH_VARIABLE") == null);
try { date(0, 'x'); } catch (e) { p(e); }
try { rename("no-such-file.i69", "other.i69"); } catch (e) { p(e); }
p(system("exit 3"));
