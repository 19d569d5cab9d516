#pragma once

// The program's user-log hook (a printf-style wide format and its
// arguments). This program keeps no user log: the messages are dropped.
namespace Trace {

template <typename... Arguments>
inline void UserLog(const wchar_t* /*format*/, Arguments&&... /*arguments*/)
{
}

} // namespace Trace
