#pragma once

#include <optional>
#include <string>

// The renderer, vendor and version texts of the OpenGL driver, separated by
// single blanks, read from a GLX context made without a window on the X
// display of the environment. The calling thread's current context is made
// current again afterwards. Nothing when there is no X display or no GLX.
std::optional<std::string> DescribeOpenGLRenderer();
