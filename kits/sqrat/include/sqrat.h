// Binding templates over the Squirrel machine: tables, classes, functions
// and values shared between C++ and scripts. See the headers under sqrat/.
#pragma once

#include "sqrat/Allocator.h"
#include "sqrat/Array.h"
#include "sqrat/Binding.h"
#include "sqrat/Class.h"
#include "sqrat/ClassType.h"
#include "sqrat/ConstTable.h"
#include "sqrat/Function.h"
#include "sqrat/Lifetime.h"
#include "sqrat/Object.h"
#include "sqrat/Script.h"
#include "sqrat/Table.h"
#include "sqrat/Util.h"
#include "sqrat/Var.h"
