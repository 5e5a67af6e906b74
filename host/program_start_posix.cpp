#include "program_start.h"

// POSIX passes the words as they were given; UTF-8 in a UTF-8 locale.
void TakeProgramWords(int /*argc*/, char**& /*argv*/) {}

// A terminal is never made for the program: nothing to leave.
void LeaveConsoleOfItsOwn() {}
