// Text at the edge of the Windows API: the program's strings are UTF-8, the API's are UTF-16,
// and the system's reasons come as error codes. Windows only.
#pragma once

#if defined(_WIN32)

#include <string>
#include <string_view>

namespace platform {

// UTF-8 as UTF-16 and back; invalid sequences become the replacement character.
std::wstring Wide(std::string_view text);
std::string Narrow(std::wstring_view text);

// The environment variable's value in UTF-8 (getenv gives the ANSI code page's); empty when it
// is not set.
std::string EnvironmentText(const char* name);

// The system's text for an error code, without its line break: "error 5 (Access is denied)".
std::string ErrorText(unsigned long code);
// The same for GetLastError().
std::string LastErrorText();

} // namespace platform

#endif
