// The two sheets of the session: plain objects of the module, empty but while they are on
// screen.
#include "session/session.h"

fw::PropertySheet g_sheetGeneral;
fw::PropertySheet g_sheetAdvanced;
