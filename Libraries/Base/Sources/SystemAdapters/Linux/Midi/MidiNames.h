#pragma once

#include <string>
#include <string_view>

// A name the MIDI system stores: UTF-8 of at most 63 bytes, cut between characters.
std::string MidiSystemName(std::string_view utf8);
// UTF-8 from the MIDI system as wide text; invalid bytes are logged and left out.
std::wstring MidiWideName(std::string_view utf8);
// Wide text as UTF-8 for the MIDI system, cut like MidiSystemName.
std::string MidiSystemName(std::wstring_view wide);
