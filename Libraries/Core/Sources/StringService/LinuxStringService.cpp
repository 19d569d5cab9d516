/*
 * Converts text between UTF-16LE, UTF-8 and wchar_t through one helper, which opens an iconv
 * descriptor, converts once and closes it. The public methods differ only in the pair of encoding
 * names they pass, target first as iconv_open takes them.
 */
#include "StringService/LinuxStringService.h"

#include <cstring>

#include <iconv.h>

static_assert(sizeof(wchar_t) == 4, "Native text is UTF-32");

namespace {

// A conversion descriptor, closed when it goes out of scope.
class IconvDescriptor {
public:
    IconvDescriptor(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
    ~IconvDescriptor()
    {
        // iconv_open answers -1 on failure, and that value must not reach iconv_close.
        if (valid()) {
            ::iconv_close(cd_);
        }
    }
    // A copy would close the same descriptor a second time.
    IconvDescriptor(const IconvDescriptor&) = delete;
    IconvDescriptor& operator=(const IconvDescriptor&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

bool convert(const char* to, const char* from, const void* in, size_t inBytes, void* out, size_t& outBytes)
{
    // Clears the whole room, so whatever lies past the converted text reads as zeros. With no
    // room, out is not touched.
    if (outBytes > 0) {
        std::memset(out, 0, outBytes);
    }
    IconvDescriptor cd(to, from);
    if (!cd.valid()) {
        outBytes = 0;
        return false;
    }
    // iconv takes char** for its input but only reads through it.
    char* inPtr = const_cast<char*>(static_cast<const char*>(in));
    size_t inLeft = inBytes;
    char* outPtr = static_cast<char*>(out);
    size_t outLeft = outBytes;
    const size_t result = ::iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    // iconv lowers outLeft by what it wrote, also when it stops early: 16 bytes of room with 4
    // left gives 12.
    outBytes -= outLeft;
    return result != static_cast<size_t>(-1);
}

} // namespace

bool LinuxStringService::UTF16LE_to_Native(const void* in, size_t inBytes, void* out, size_t& outBytes)
{
    return convert(kNative, kUTF16LE, in, inBytes, out, outBytes);
}

bool LinuxStringService::Native_to_UTF16LE(const void* in, size_t inBytes, void* out, size_t& outBytes)
{
    return convert(kUTF16LE, kNative, in, inBytes, out, outBytes);
}

bool LinuxStringService::MultiByte_to_Native(const void* in, size_t inBytes, void* out, size_t& outBytes)
{
    return convert(kNative, kMultiByte, in, inBytes, out, outBytes);
}

bool LinuxStringService::Native_to_MultiByte(const void* in, size_t inBytes, void* out, size_t& outBytes)
{
    return convert(kMultiByte, kNative, in, inBytes, out, outBytes);
}
