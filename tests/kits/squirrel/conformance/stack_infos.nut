// getstackinfos(level): 0 is getstackinfos itself, 1 the function calling it,
// 2 that function's caller; native frames take their place in the chain.
function p(x) { print(x + "\n"); }
function describe(level) {
  local i = getstackinfos(level);
  if (i == null) return "none";
  return i.func + "@" + i.line + " " + i.src;
}
function inner() {
  return [describe(0), describe(1), describe(2), describe(3)];
}
function outer() {
  local lines = inner();  // not a tail call: this frame stays
  return lines;
}
foreach (line in outer()) p(line);

// locals: parameters and locals by name
function withLocals(a, b) {
  local c = a + b;
  local infos = getstackinfos(1);
  local names = [];
  foreach (k, v in infos.locals) names.append(k);
  names.sort();
  local text = "";
  foreach (n in names) text += n + " ";
  return text + infos.locals.a + " " + infos.locals.c;
}
p(withLocals(2, 3));

// anonymous functions
p((function() { return getstackinfos(1).func; })());
p([1].map(@(v) getstackinfos(1).func)[0]);

// native frames: the comparator of sort is called by sort
local seen = null;
[2, 1].sort(function(x, y) { seen = getstackinfos(2); return x <=> y; });
p(seen.func + " " + seen.line + " " + seen.src);
p(getstackinfos(0).line + " " + getstackinfos(0).func);
p(getstackinfos(1000));

// a suspended thread's frames, with their locals
local th = newthread(function(start) {
  local counter = start * 2;
  suspend("paused");
  return counter;
});
p(th.call(21));
local ti = th.getstackinfos(0);
p(typeof ti.locals + " " + ti.locals.start + " " + ti.locals.counter);
p(th.getstackinfos(50));
