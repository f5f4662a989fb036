#include "squirrel.h"

SQInteger sq_getversion(void) { return SQUIRREL_VERSION_NUMBER; }
