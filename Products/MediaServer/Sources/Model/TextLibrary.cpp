/*
 * Fills a table of texts from the library root's XML file, failing that from the preferences copy,
 * and failing that with three defaults, and writes it back to both places. Reads and saves share
 * one XmlFileGuard, so what a read learnt about a path decides whether a later save to that path
 * goes ahead. The mutex covers the table alone and is released before a file is read or written. A
 * label is the entry's own text, or a path in the lyrics folder when that text is a bare .txt or
 * .srt name.
 */
#include "Model/TextLibrary.h"

#include <cstdio>
#include <cwctype>
#include <iterator>
#include <string_view>
#include <utility>

#include <tinyxml.h>

#include "Model/FileNameAttribute.h"
#include "Model/Preferences.h"
#include "Model/ShowFile.h"
#include "System/ApplicationBase.h"
#include "System/Path.h"
#include "System/WideText.h"

namespace {

// Only the text is lowered, so the ending must be passed in lower case: "A.TXT" matches ".txt",
// but nothing matches ".TXT".
bool EndsWithNoCase(std::wstring_view text, std::wstring_view ending)
{
    if (text.size() < ending.size()) {
        return false;
    }
    text.remove_prefix(text.size() - ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(text[i])) != static_cast<wint_t>(ending[i])) {
            return false;
        }
    }
    return true;
}

// An empty name passes here; IsTextFilePath rules it out by length first.
bool IsBareName(std::wstring_view name)
{
    return name.find_first_of(L"/\\") == std::wstring_view::npos && name != L"." && name != L"..";
}

// An entry naming a file keeps its bytes outside UTF-8 beside VALUE.
constexpr std::string_view kValue = "VALUE";

std::wstring VersionTitle()
{
    ApplicationBase* application = ApplicationBase::Get();
    return application != nullptr ? application->GetVersionTitle(false) : std::wstring();
}

} // namespace

void TextLibrary::Load()
{
    {
        // The lock ends with this block because SetText, called below, takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.fill(std::wstring());
    }
    const std::wstring inLibrary = ShowFile::InLibrary(kFileName);
    if (!inLibrary.empty() && ReadFile(inLibrary)) {
        return;
    }
    if (ReadFile(Path(kPreferencesCopy).GetPath())) {
        return;
    }
    // Reached only when neither file loaded. The defaults stay in memory until Save is called.
    SetText(0, L"0 - " + VersionTitle());
    SetText(1, L"1 - Text library");
    SetText(2, L"2 - Enter your text");
}

bool TextLibrary::ReadFile(const std::wstring& path)
{
    TiXmlDocument document;
    // kLoaded implies that the root element exists, so the root pointer below needs no null test.
    if (files_.Load(document, path, "Xev_Text", "could not find text library master node") !=
        XmlFileGuard::ReadResult::kLoaded) {
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("Xev_Text");
    for (const TiXmlElement* text = root->FirstChildElement("TEXT"); text != nullptr;
         text = text->NextSiblingElement("TEXT")) {
        long entry = -1;
        const char* value = nullptr;
        const char* bytes = nullptr;
        for (const TiXmlAttribute* attribute = text->FirstAttribute(); attribute != nullptr;
             attribute = attribute->Next()) {
            const std::string_view key = attribute->Name();
            if (key == "ID") {
                entry = ShowFile::ReadInteger(attribute->Value());
            } else if (key == kValue) {
                value = attribute->Value();
            } else if (key == FileNameBytesAttribute(kValue)) {
                bytes = attribute->Value();
            }
            // Runs after each attribute, so their order in the file does not matter: with ID,
            // VALUE, then the bytes, the entry is stored once from VALUE alone and again with the
            // bytes. The range is tested on the long, before narrowing.
            if (value != nullptr && entry >= 0 && entry < kEntryCount) {
                SetText(static_cast<int32_t>(entry), ReadFileNameAttribute(Utf8ToWide(value), bytes));
            }
        }
    }
    return true;
}

bool TextLibrary::Save()
{
    bool saved = SaveToFile(Path(kPreferencesCopy).GetPath());
    const std::wstring inLibrary = ShowFile::InLibrary(kFileName);
    if (!inLibrary.empty()) {
        // The call stands left of && so the library file is written even when the preferences copy
        // failed.
        saved = SaveToFile(inLibrary) && saved;
    }
    return saved;
}

bool TextLibrary::SaveToFile(const std::wstring& path)
{
    TiXmlDocument document;
    auto* root = new TiXmlElement("Xev_Text");
    // The document owns linked nodes and deletes them, hence the plain new.
    document.LinkEndChild(root);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t entry = 0; entry < kEntryCount; ++entry) {
            const std::wstring& value = entries_[static_cast<size_t>(entry)];
            // Empty entries are left out; Load clears the table first, so they read back as empty.
            if (value.empty()) {
                continue;
            }
            auto* text = new TiXmlElement("TEXT");
            text->SetAttribute("ID", entry);
            WriteFileNameAttribute(*text, kValue, value);
            root->LinkEndChild(text);
        }
    }
    return files_.Save(document, path);
}

std::wstring TextLibrary::GetText(int32_t entry) const
{
    if (!InTable(entry)) {
        return {};
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_[static_cast<size_t>(entry)];
}

void TextLibrary::SetText(int32_t entry, std::wstring text)
{
    if (!InTable(entry)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[static_cast<size_t>(entry)] = std::move(text);
}

bool TextLibrary::IsTextFilePath(const wchar_t* text)
{
    if (text == nullptr) {
        return false;
    }
    const std::wstring_view name(text);
    // A name before the ending: ".srt" alone is a text.
    return name.size() > 4 && IsBareName(name) && (EndsWithNoCase(name, L".txt") || EndsWithNoCase(name, L".srt"));
}

bool TextLibrary::IsTextFileEntry(int32_t entry) const
{
    return IsTextFilePath(GetText(entry).c_str());
}

std::wstring TextLibrary::GetLyricsFolder()
{
    // Trailing slashes are dropped first: "/media/" and "/media" both give "/media/Lyrics/".
    std::wstring root = Path(Preferences::Instance()->GetLibraryRootFolder()).GetPath();
    while (!root.empty() && root.back() == L'/') {
        root.pop_back();
    }
    return root + L"/Lyrics/";
}

std::wstring TextLibrary::FormatFileEntryLabel(int32_t entry, const std::wstring& fileName)
{
    if (!InTable(entry)) {
        return {};
    }
    // Only the name: a label never leads out of the lyrics folder.
    const size_t slash = fileName.find_last_of(L"/\\");
    const std::wstring_view name =
        slash == std::wstring::npos ? std::wstring_view(fileName) : std::wstring_view(fileName).substr(slash + 1);
    // Entries reach 255 at most, so "255_" and its terminator fit. Entry 7 with "sub/b.srt" ends
    // in "007_b.srt".
    wchar_t number[8];
    std::swprintf(number, std::size(number), L"%03d_", entry);
    return GetLyricsFolder() + number + std::wstring(name);
}

std::wstring TextLibrary::GetEntryLabel(int32_t entry) const
{
    // One copy is both tested and returned, so an edit on another thread cannot fall between the
    // two.
    std::wstring text = GetText(entry);
    return IsTextFilePath(text.c_str()) ? FormatFileEntryLabel(entry, text) : text;
}
