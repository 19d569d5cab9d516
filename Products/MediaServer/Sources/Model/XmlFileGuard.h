#pragma once

#include <map>
#include <string>

class TiXmlDocument;

// Reading and writing an XML file of the application core that the program
// writes whole, with what it learnt on reading kept until the next save of
// the same path: a file that exists but cannot be read, or lacks its root
// element, is kept as "<name>.bad" before defaults are used, and when it
// cannot be kept nothing is saved over it; a file with characters that do
// not convert is copied aside before the first save over it. Saves replace
// the file atomically; a failed save is logged.
class XmlFileGuard {
public:
    enum class ReadResult {
        kLoaded,
        kMissing, // no such file: nothing logged
        kBad,     // unreadable, malformed or without root: kept aside (logged)
    };

    // noRootMessage: the info line logged when the root element is absent.
    ReadResult Load(TiXmlDocument& document, const std::wstring& path, const char* root, const char* noRootMessage);

    // False (logged at error level) when the file was not written.
    bool Save(const TiXmlDocument& document, const std::wstring& path);

private:
    struct State {
        bool refuseSave = false;
        bool copyBeforeSave = false;
    };
    std::map<std::wstring, State> states_;
};
