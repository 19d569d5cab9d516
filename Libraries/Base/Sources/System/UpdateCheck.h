#pragma once

#include <functional>

#include "System/WebWrapper.h"

class RegistryService;

// What the start-up does with the web service's answer to the latest-version
// query: a release of the program's own major version that the user has not
// been told about is announced once.
namespace UpdateCheck {

// Update indexes up to this one are never announced.
inline constexpr int kFirstAnnouncedIndex = 25;

using Announce = std::function<void(const LatestVersionInfo& latest)>;

// For an answer with result code 0: reads the highest index already handled
// from the settings store (at least kFirstAnnouncedIndex), announces the
// release when its major version is ownMajor and its index is higher, and
// stores the higher of the two indexes back. Whether it announced. Without a
// settings store nothing is read or stored.
bool Evaluate(const LatestVersionInfo& latest, int ownMajor, RegistryService* settings, const Announce& announce);

// The stored text as an index: kFirstAnnouncedIndex when it is absent, not a
// decimal number or lower.
int ReadHandledIndex(RegistryService* settings);

} // namespace UpdateCheck
