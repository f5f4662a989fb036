// A weak reference stored in a container is fetched as the value it points at.
local t = {};
local a = ["first", "second", "third"];
t.thearray <- a.weakref();
print(t.thearray[0] + "\n");
print(typeof(t.thearray) + "\n");
local arr = [a.weakref()];
print(typeof arr[0] + "\n");
a = 123;
print(typeof(t.thearray) + "\n");
print(typeof arr[0] + "\n");
