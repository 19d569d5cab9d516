/*
 * Keeps a table of times and one frame offset in relaxed atomics and moves them to and from an XML
 * file in the library root. Load zeroes everything before reading, so whatever the file lacks
 * stays 0, and it must have run once before Save will write. Both go through the same
 * XmlFileGuard, which carries what the read found over to the save.
 */
#include "Model/TimeCodeLibrary.h"

#include <string>
#include <string_view>

#include <tinyxml.h>

#include "Model/ShowFile.h"

namespace {

// Takes a long so that an ID from the file is tested before it is narrowed to an index.
bool InTable(long entry)
{
    return entry >= 0 && entry < TimeCodeLibrary::kEntryCount;
}

} // namespace

void TimeCodeLibrary::Clear() noexcept
{
    for (std::atomic<float>& time : times_) {
        time.store(0.0f, std::memory_order_relaxed);
    }
    SetOffset(0);
}

void TimeCodeLibrary::Load()
{
    Clear();
    // Set even when the file is missing or bad, so a later Save can create it.
    loaded_ = true;
    const std::wstring path = ShowFile::InLibrary(kFileName);
    if (path.empty()) {
        return;
    }
    TiXmlDocument document;
    if (file_.Load(document, path, "Xev_Time", "could not find time library master node") !=
        XmlFileGuard::ReadResult::kLoaded) {
        return;
    }
    const TiXmlElement* root = document.FirstChildElement("Xev_Time");
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        const std::string_view name = child->Value();
        if (name == "Time") {
            long entry = -1;
            float value = 0.0f;
            for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
                 attribute = attribute->Next()) {
                const std::string_view key = attribute->Name();
                if (key == "ID") {
                    entry = ShowFile::ReadInteger(attribute->Value());
                } else if (key == "VALUE") {
                    value = ShowFile::ReadReal(attribute->Value());
                }
                // Tested after each attribute, so ID and VALUE may come in either order; an entry
                // without an ID keeps -1 and is dropped.
                if (InTable(entry)) {
                    times_[static_cast<size_t>(entry)].store(value, std::memory_order_relaxed);
                }
            }
        } else if (name == "Offset") {
            for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute != nullptr;
                 attribute = attribute->Next()) {
                if (std::string_view(attribute->Name()) == "VALUE") {
                    // Clamped to the int32_t range, as the file may hold a larger number.
                    SetOffset(ShowFile::ClampToInt32(ShowFile::ReadInteger(attribute->Value())));
                }
            }
        }
    }
}

bool TimeCodeLibrary::Save()
{
    const std::wstring path = ShowFile::InLibrary(kFileName);
    // Without a Load the table holds only zeros, which would replace the stored times.
    if (!loaded_ || path.empty()) {
        return false;
    }
    TiXmlDocument document;
    auto* root = new TiXmlElement("Xev_Time");
    document.LinkEndChild(root);
    auto* offset = new TiXmlElement("Offset");
    offset->SetAttribute("VALUE", GetOffset());
    root->LinkEndChild(offset);
    // Zero entries are written too, so the file lists the whole table.
    for (int32_t entry = 0; entry < kEntryCount; ++entry) {
        auto* time = new TiXmlElement("Time");
        time->SetAttribute("ID", entry);
        time->SetAttribute("VALUE", ShowFile::FormatReal(GetTime(entry)).c_str());
        root->LinkEndChild(time);
    }
    return file_.Save(document, path);
}

float TimeCodeLibrary::GetTime(int32_t entry) const noexcept
{
    return InTable(entry) ? times_[static_cast<size_t>(entry)].load(std::memory_order_relaxed) : 0.0f;
}

void TimeCodeLibrary::SetTime(int32_t entry, float seconds) noexcept
{
    if (InTable(entry)) {
        times_[static_cast<size_t>(entry)].store(seconds, std::memory_order_relaxed);
    }
}
