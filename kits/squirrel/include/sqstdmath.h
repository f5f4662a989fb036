/* Squirrel standard math library. */
#ifndef SQSTDMATH_H_
#define SQSTDMATH_H_

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers abs, fabs, sin ... rand, srand, RAND_MAX and PI in the table on top of the stack. */
SQUIRREL_API SQRESULT sqstd_register_mathlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
