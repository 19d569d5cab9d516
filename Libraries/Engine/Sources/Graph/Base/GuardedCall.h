#pragma once

#include <exception>

#include "Breakpad/Breakpad.h"
#include "Log/ZelLog.h"

// Runs a drawing step so that an exception is logged under the caller's log
// source and reported once, and the frame goes on. False when it threw.
template <typename Step>
bool GuardedCall(const char* logSource, Step&& step) noexcept
{
    try {
        step();
        return true;
    } catch (const std::exception& exception) {
        ::Zel::LogFormatted(true, logSource, __LINE__, "Exception [%s]", exception.what());
    } catch (...) {
        ::Zel::LogFormatted(true, logSource, __LINE__, "Unknown exception");
    }
    RequestCrashReport();
    return false;
}
