#pragma once

#include <exception>

#include "Breakpad/Breakpad.h"
#include "Log/ZelLog.h"

// Runs the work; an exception that escapes it is logged ("Exception [...]"
// or "Unknown exception"), a crash report is asked for and the caller goes
// on. For handlers that must survive whatever their work meets.
template <typename Work>
void RunReportingExceptions(Work&& work) noexcept
{
    try {
        work();
    } catch (const std::exception& error) {
        ZEL_LOG_ERROR("Exception [%s]", error.what());
        RequestCrashReport();
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
        RequestCrashReport();
    }
}
