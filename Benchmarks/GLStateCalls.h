#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Counts the OpenGL state calls the program makes, and those that set a
// state to the value it already has (redundant ones), the way a call tracer
// would: the benchmark's own definitions of the state functions stand in for
// the driver's, note the call and pass it on. The states known are those set
// through these calls since the counting began.
namespace GLStateCalls {

// Starts counting, forgetting the states known; only one count at a time.
void Begin();
// Counts anew from here, keeping the states known.
void Restart();
void End();

size_t Calls();
size_t Redundant();
// The redundant calls, by name with their arguments, in order.
const std::vector<std::string>& RedundantCalls();

} // namespace GLStateCalls
