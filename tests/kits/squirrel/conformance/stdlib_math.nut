function p(x) { print(x + "\n"); }
p(abs(-5));
p(typeof abs(-5.7));
p(abs(-5.7));
p(fabs(-2.5));
p(typeof fabs(-2));
p(sqrt(16));
p(pow(2, 10));
p(floor(2.7));
p(ceil(2.1));
p(floor(-2.5));
p(typeof floor(2.7));
p(sin(0));
p(cos(0));
p(format("%.4f", sin(PI / 2)));
p(format("%.4f", tan(PI / 4)));
p(format("%.4f", atan2(1, 1)));
p(format("%.4f", atan(1)));
p(format("%.4f", asin(1)));
p(format("%.4f", acos(1)));
p(format("%.4f", exp(1)));
p(format("%.4f", log(exp(2))));
p(log10(1000));
p(format("%.5f", PI));
p(RAND_MAX > 0);
srand(42);
local a = [rand(), rand(), rand()];
srand(42);
local b = [rand(), rand(), rand()];
p(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
p(a[0] != a[1] || a[1] != a[2]);
local inRange = true;
for (local i = 0; i < 1000; i++) {
  local r = rand();
  if (r < 0 || r > RAND_MAX) inRange = false;
}
p(inRange);
p(typeof rand());
try { sqrt("x"); } catch (e) { p("bad argument caught"); }
try { pow(1); } catch (e) { p("missing argument caught"); }
