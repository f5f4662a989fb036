// The test renderer is header-only; this unit keeps it compiled on its own
// so a broken header shows up once, not in every test.
#include "TestRenderer.h"
