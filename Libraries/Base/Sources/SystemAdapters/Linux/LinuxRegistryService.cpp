#include "SystemAdapters/Linux/LinuxRegistryService.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/TextBridges.h"
#include "File/ZelAtomicSave.h"
#include "SystemAdapters/Linux/LinuxPrivateFolder.h"

namespace {

// UTF-8 of a wide text; empty for an empty text or one that does not convert.
std::string ToUtf8(std::wstring_view text)
{
    std::string utf8;
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (!text.empty() && strings) {
        strings->Native_to_MultiByte(text, utf8);
    }
    return utf8;
}

bool IsSafeFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool IsDomainName(const std::string& name)
{
    if (name.empty() || name.front() == '.') {
        return false;
    }
    for (const char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '-' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::filesystem::path ConfigurationRoot()
{
    // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored.
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    if (configured != nullptr && configured[0] == '/') {
        return configured;
    }
    const std::string home = ToUtf8(GetHomeDirectory());
    if (home.empty()) {
        return {};
    }
    return std::filesystem::path(home) / ".config";
}

// wxFileConfig reads '/' in a key as a group path: keep keys literal.
wxString EntryName(const std::string& keyUtf8)
{
    std::string escaped;
    escaped.reserve(keyUtf8.size());
    for (const char c : keyUtf8) {
        if (c == '%') {
            escaped += "%25";
        } else if (c == '/') {
            escaped += "%2F";
        } else {
            escaped += c;
        }
    }
    return wxString::FromUTF8(escaped.data(), escaped.size());
}

// The domain's entries; nullopt when the file exists but cannot be read.
std::optional<std::unique_ptr<wxFileConfig>> LoadDomain(const std::filesystem::path& file)
{
    std::string bytes;
    std::error_code error;
    if (std::filesystem::exists(file, error)) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            return std::nullopt;
        }
    } else if (error) {
        return std::nullopt;
    }
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    auto config = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
    // Values are stored text, not templates: "$HOME" stays "$HOME".
    config->SetExpandEnvVars(false);
    return config;
}

bool SaveDomain(wxFileConfig& config, const std::filesystem::path& file)
{
    wxMemoryOutputStream stream;
    {
        wxLogNull quiet;
        if (!config.Save(stream, wxConvUTF8)) {
            return false;
        }
    }
    const wxStreamBuffer* buffer = stream.GetOutputStreamBuffer();
    const auto* start = static_cast<const char*>(buffer->GetBufferStart());
    const std::string_view bytes(start, stream.GetSize());
    return CreatePrivateDirectories(file.parent_path()) && Zel::SaveFileAtomically(file, bytes, { .newFileMode = 0600 });
}

// At most kMaxValueBytes, never ending inside a character.
void CutValue(std::string& utf8)
{
    if (utf8.size() <= LinuxRegistryService::kMaxValueBytes) {
        return;
    }
    std::size_t end = LinuxRegistryService::kMaxValueBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    utf8.resize(end);
}

} // namespace

LinuxRegistryService::LinuxRegistryService(std::wstring_view productName)
{
    const std::string product = ToUtf8(productName);
    const std::filesystem::path root = ConfigurationRoot();
    if (IsSafeFileName(product) && !root.empty()) {
        folder_ = root / "Zelkor" / product;
    }
}

LinuxRegistryService::~LinuxRegistryService() = default;

void LinuxRegistryService::SetApplicationId(std::wstring_view applicationId)
{
    std::lock_guard lock(mutex_);
    applicationId_ = applicationId;
}

std::filesystem::path LinuxRegistryService::DomainFile(std::wstring_view domain) const
{
    const std::string name = ToUtf8(domain);
    if (folder_.empty() || !IsDomainName(name)) {
        return {};
    }
    return folder_ / (name + ".ini");
}

bool LinuxRegistryService::SetString(std::wstring_view key, std::wstring_view value)
{
    std::lock_guard lock(mutex_);
    const std::filesystem::path file = DomainFile(applicationId_);
    const std::string keyUtf8 = ToUtf8(key);
    if (file.empty() || keyUtf8.empty()) {
        return false;
    }
    const std::string valueUtf8 = ToUtf8(value);
    if (valueUtf8.empty()) {
        return true;
    }
    auto config = LoadDomain(file);
    if (!config) {
        return false;
    }
    if (!(*config)->Write(EntryName(keyUtf8), wxString::FromUTF8(valueUtf8.data(), valueUtf8.size()))) {
        return false;
    }
    return SaveDomain(**config, file);
}

bool LinuxRegistryService::GetString(std::wstring_view key, std::wstring& out, std::wstring_view domain)
{
    std::lock_guard lock(mutex_);
    const std::filesystem::path file = DomainFile(domain.empty() ? std::wstring_view(applicationId_) : domain);
    const std::string keyUtf8 = ToUtf8(key);
    const auto& strings = Zel::Singleton<Zel::StringService>::instance_;
    if (file.empty() || keyUtf8.empty() || !strings) {
        return false;
    }
    auto config = LoadDomain(file);
    wxString stored;
    if (!config || !(*config)->Read(EntryName(keyUtf8), &stored)) {
        return false;
    }
    const wxScopedCharBuffer utf8Buffer = stored.utf8_str();
    std::string utf8(utf8Buffer.data(), utf8Buffer.length());
    CutValue(utf8);
    if (utf8.empty()) {
        return false;
    }
    out = strings->Convert(utf8);
    return true;
}

bool LinuxRegistryService::DeleteKey(std::wstring_view key)
{
    return SetString(key, L" ");
}
