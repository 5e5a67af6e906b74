// What quillon --version prints: quillon's version, the module's (read from its file, which is
// not loaded) and the VISA library it would bind, one line each.
#pragma once

#include <string>

// The module's version as its file states it ("TESSEL-MODULE-VERSION x.y.z"); empty when the
// file cannot be read or states none.
std::string ModuleVersion(const std::string& modulePath);

std::string VersionText(const std::string& modulePath);
