#pragma once

namespace zorva {

class NativeTypes;

// Registers every AI behaviour class under its class name, where the AI
// component finds the one its "behaviour" names. Part of the game's native
// types (registerNativeTypes), once at start-up before the first level
// world; a second call changes nothing.
void registerAiBehaviours(NativeTypes& types);

} // namespace zorva
