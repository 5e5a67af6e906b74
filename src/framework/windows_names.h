// <windows.h> defines some of the framework's names as macros: MessageBox and CreateWindow
// (to their ...A or ...W functions), PropertySheet (prsht.h), IDOK and IDCANCEL (winuser.h, with
// the values the framework gives them too). Every header that declares or names one of them
// includes this one after its other includes, so that on Windows the names are ours. No layer
// that includes these headers includes <windows.h>; the platform layer keeps it in its sources.
//
// Deliberately without an include guard (and without #pragma once): a header included after
// this one may bring <windows.h> in and define the macros again, so every include undefines
// them afresh. It declares nothing, so including it twice is harmless.

#if defined(_WIN32)
#undef MessageBox
#undef CreateWindow
#undef PropertySheet
#undef IDOK
#undef IDCANCEL
#endif
