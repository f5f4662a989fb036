#pragma once

namespace zorva {

// Puts every AI behaviour class into RObject's registry under its class
// name, where the AI component finds the one its "behaviour" names. Once at
// start-up, beside the other native types, before the first level world; a
// second call changes nothing.
void registerAiBehaviours();

} // namespace zorva
