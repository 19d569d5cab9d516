#pragma once

// The C library's locale from the environment; "C.UTF-8" when the environment
// names none that exists. Characters are UTF-8 in any case, so that wide
// texts with non-ASCII letters can be formatted.
void SetProcessLocaleFromEnvironment();

// Keeps the character locale when it is UTF-8 already, else "C.UTF-8".
void UseUtf8Characters();
