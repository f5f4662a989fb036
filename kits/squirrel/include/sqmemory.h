/* The memory a machine's scripts hold: a ceiling on it, and the mark left
   when the system itself ran out during a run. */
#ifndef SQMEMORY_H_
#define SQMEMORY_H_

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A ceiling on what a machine's scripts hold (strings, arrays, tables,
   instances, userdata), shared with its threads; 0, the default, sets none.
   An allocation a run makes past it is refused with a script error ("out of
   memory: the scripts' memory ceiling of N MiB is reached"), which scripts
   may catch like any other; the host's own calls outside a run are never
   refused. */
SQUIRREL_API void sq_setmemoryceiling(HSQUIRRELVM v, SQUnsignedInteger bytes);
SQUIRREL_API SQUnsignedInteger sq_getmemoryceiling(HSQUIRRELVM v);
/* The bytes the machine's scripts hold at the moment. */
SQUIRREL_API SQUnsignedInteger sq_getmemoryused(HSQUIRRELVM v);
/* An allocation the system could not make during a run (std::bad_alloc, in
   the machine or in a native function) stops the run with the script error
   "out of memory" and marks the machine; this tells whether it is marked,
   and clears the mark. std::bad_alloc is the one exception a native
   function may let out: the machine catches it where it called the
   function. */
SQUIRREL_API SQBool sq_takeoutofmemory(HSQUIRRELVM v);
/* Between runs (no call in progress on v): gives back the machine's own
   spare memory, which a run may have grown and which no ceiling counts: the
   stack and call frames of a deep recursion, the scratch pad of a large
   string operation. The bytes given back; nothing during a run. */
SQUIRREL_API SQUnsignedInteger sq_trimmemory(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
