/* Squirrel standard system library. */
#ifndef SQSTDSYSTEM_H_
#define SQSTDSYSTEM_H_

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers clock, time, date, getenv, remove, rename and system in the table
   on top of the stack. clock() is the processor time the process has used, in
   seconds; date([time [, 'l' | 'u']]) a table of sec, min, hour, day, month
   (0-11), year, wday (Sunday 0) and yday (0-365); getenv gives null for a
   variable that is not set; remove and rename raise an error saying why when
   they fail; system(cmd) gives the command's exit status (-1 when it did not
   exit). */
SQUIRREL_API SQRESULT sqstd_register_systemlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
