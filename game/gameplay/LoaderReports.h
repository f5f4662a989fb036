#pragma once

#include <string>

namespace zorva {

// Where the gameplay component loaders say what they left out of an entity
// file: a component of the wrong JSON type, a slot naming a weapon the
// database does not know, a slot without its collision filter. The entity
// itself still loads, without what was refused. Lines go to the installed
// services' loaderReports, or to standard error when it is empty (tests and
// tools collect them). Main thread only.
// One line, "<component>: <problem>".
void reportLoaderProblem(const char* component, const std::string& problem);

} // namespace zorva
