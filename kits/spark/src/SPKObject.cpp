/*
 * Matches only the object itself; System::findByName widens the search to its groups.
 */
#include "SPK/SPKObject.h"

namespace SPK {

SPKObject* SPKObject::findByName(const std::string& name) { return name_ == name ? this : nullptr; }

} // namespace SPK
