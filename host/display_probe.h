// Whether the window system the toolkit would start on can be reached. The toolkit ends the
// process when it cannot open its display, so the host asks first.
#pragma once

#include <string>

// Empty when a display can be opened (or the platform needs none), else why it cannot.
std::string DisplayProblem();
