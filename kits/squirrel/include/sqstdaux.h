/* Squirrel standard aux library: default error handlers and the call stack dump. */
#ifndef SQSTDAUX_H_
#define SQSTDAUX_H_

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs the runtime error handler ("AN ERROR HAS OCCURRED [...]" plus the
   call stack) and the compiler error handler; both write through the error
   print function set with sq_setprintfunc. */
SQUIRREL_API void sqstd_seterrorhandlers(HSQUIRRELVM v);
/* Writes the call stack with each frame's locals through the error print function. */
SQUIRREL_API void sqstd_printcallstack(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
