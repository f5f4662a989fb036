// Enumerations count their unvalued members from 0 on their own; constants and
// enum members are compile-time values that cannot be assigned or misnamed.
function p(x) { print(x + "\n"); }
enum E { A = 10, B, C = 20, D }
p(E.A + " " + E.B + " " + E.C + " " + E.D);
enum F { X, Y = "why", Z, W = 2.5, V }
p(F.X + " " + F.Y + " " + F.Z + " " + F.W + " " + F.V);
enum G { P = -3, Q }
p(G.P + " " + G.Q);
const K = 4;
enum H { M = K, N }
p(H.M + " " + H.N);
p(getconsttable().E.D);

function compileError(src) {
  try { compilestring(src); return "compiled"; } catch (e) { return e; }
}
foreach (src in [
    "E.A = 5",
    "E.A += 1",
    "E.A <- 5",
    "E.B++",
    "local x = E.NOPE",
    "local x = E",
    "print(E)",
    "const Bad = -\"a\"",
    "const Bad = -true",
    "enum Bad2 { A = -\"x\" }",
    "local y = E.A; y = 5; return y"]) {
  p(compileError(src));
}
foreach (src in [
    "const Bad = [1]",
    "const Bad = {}",
    "const Bad = null",
    "enum Bad3 { A = [2] }",
    "const Bad = NOPE",
    "const Bad = E",
    "const Bad = -K",
    "const Bad = -E.A",
    "enum Bad4 { A = -null }",
    "const Bad = -[1]",
    "const Good = true"]) {
  p(compileError(src));
}
