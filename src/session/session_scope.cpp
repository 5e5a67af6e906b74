/*
 * The flag is read before it is set, so only the first scope clears it.
 */
#include "session/session_scope.h"

namespace {

bool g_sessionRunning = false;

} // namespace

CfgSessionScope::CfgSessionScope() : owner_(!g_sessionRunning) {
    g_sessionRunning = true;
}

CfgSessionScope::~CfgSessionScope() {
    if (owner_) {
        g_sessionRunning = false;
    }
}
