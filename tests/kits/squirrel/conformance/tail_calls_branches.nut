// A call in the last branch of ?: or as the last operand of && and || in a
// return is a tail call: these recursions run 300,000 deep in constant stack.
function p(x) { print(x + "\n"); }
function isEven(n) { return n == 0 ? true : isOdd(n - 1); }
function isOdd(n) { return n == 0 ? false : isEven(n - 1); }
p(isEven(300000) + " " + isOdd(300000));

function countdown(n) { return n == 0 ? "done" : n < 0 ? "negative" : countdown(n - 1); }
p(countdown(300000));

function allPositive(n) { return n <= 0 || (n > 0 && allPositive(n - 1)); }
p(allPositive(300000));
function anyZero(n) { return n == 0 || anyZero(n - 1); }
p(anyZero(300000));
function stillTrue(n) { return n == 0 ? true : n > 0 && stillTrue(n - 1); }
p(stillTrue(300000));

// the first branch is no tail position: its result still comes back here
function first(n) { return n > 0 ? first(n - 1) + 1 : 0; }
p(first(1000));
// inside try the frame must stay for the handler
function guarded(n) { try { return n == 0 ? "guarded" : guarded(n - 1); } catch (e) { return e; } }
p(guarded(100));
