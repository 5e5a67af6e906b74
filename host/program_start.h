// The program's words as the rest of quillon reads them: UTF-8 on every system. On Windows the
// C run-time gives them in the ANSI code page, which cannot hold every file name, so they are
// taken again from the wide command line; and the console is told to show UTF-8.
#pragma once

// Replaces argv by the words in UTF-8 (the same count); they live as long as the program.
void TakeProgramWords(int argc, char**& argv);

// The window needs no console. On Windows a console program started from the Start menu or
// Explorer gets a console window of its own, which would stand empty beside the window: it is
// let go when no other process shares it (a prompt that started quillon keeps its own).
void LeaveConsoleOfItsOwn();
