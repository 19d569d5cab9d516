#pragma once

#include <string_view>

#include "System/WebWrapper.h"

// Reads the web service's answer to the latest-version query: UTF-8 text of an
// XML document whose top-level element "LatestVersion" carries the version in
// its attributes.
namespace LatestVersionAnswer {

// Fills the record from a non-empty answer, sets its result code and message
// and logs a failure. An attribute that is absent (or, for a number, not an
// integer) leaves its field as it was. The string service must be installed.
void Read(std::string_view answer, LatestVersionInfo& latest);

} // namespace LatestVersionAnswer
