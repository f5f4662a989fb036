// escape() writes control characters as \x and two lower-case hex digits;
// format() takes at most two digits of width and precision and wants integers
// for the integer conversions.
function p(x) { print(x + "\n"); }
p(escape("tab\there"));
p(escape("line\nbreak\r"));
p(escape("bell\x07 esc\x1b del\x7f nul" + (0).tochar()));
p(escape("quote\" backslash\\ plain"));
p(escape("\x0b\x0c\x08"));

p(format("[%99d]", 1).len());
p(format("[%5.2f]", 3.14159));
p(format("[%-10s]", "ab"));
foreach (args in [
    ["%100d", 1],
    ["%.100f", 1.0],
    ["%10.100f", 1.0],
    ["%d %d", 1],
    ["%s", 1],
    ["%d", true],
    ["%x", false],
    ["%d", "7"],
    ["%f", "x"]]) {
  local call = [this];
  call.extend(args);
  try {
    p(format.acall(call));
  } catch (e) {
    p(e);
  }
}
