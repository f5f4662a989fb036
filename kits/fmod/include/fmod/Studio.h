#pragma once

// The whole audio kit.
#include "fmod/Bank.h"
#include "fmod/Bus.h"
#include "fmod/Common.h"
#include "fmod/EventDescription.h"
#include "fmod/EventInstance.h"
#include "fmod/StudioSystem.h"
#include "fmod/System.h"
