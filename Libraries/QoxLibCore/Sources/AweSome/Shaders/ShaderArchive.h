#pragma once

#include <cstddef>
#include <string>

#include <boost/utility/string_ref.hpp>

struct zip;

namespace AweSome {

// The shader archive, open for reading while the pool compiles its programs.
class ShaderArchive {
public:
    // Shader files larger than this are refused unread.
    static constexpr size_t kMaxFileSize = 8192;

    ShaderArchive() = default;
    ~ShaderArchive();
    ShaderArchive(const ShaderArchive&) = delete;
    ShaderArchive& operator=(const ShaderArchive&) = delete;

    // 0, or -7 (logged) when the file or its zip directory cannot be read.
    int32_t Open(const std::wstring& path);
    void Close();
    bool IsOpen() const { return archive_ != nullptr; }

    // The entry's text up to its first zero byte, names compared without
    // regard to case; false when missing, too large or damaged.
    bool Extract(boost::string_ref entryName, std::string& text) const;

private:
    zip* archive_ = nullptr;
};

} // namespace AweSome
