/*
 * Routes each public converter to its AVX2 or SSE2 namesake according to a processor test made
 * once per process. The test reads CPUID leaves and the register state enabled by the operating
 * system; the first converter call runs it through UseAvx2, and later calls reuse the stored
 * answer. The entries are stamped out by two macros, one for a constant alpha byte and one for an
 * alpha plane, and pass their arguments on unchanged.
 */
#include "ColorSpaceConversion/YuvConversion.h"

#include <cpuid.h>

#include <optional>

#include "ColorSpaceConversion/YuvConversionAVX2.h"
#include "ColorSpaceConversion/YuvConversionSSE2.h"

namespace Zel::ColorSpaceConversion {

namespace {

struct CpuidRegisters {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
};

// Empty when the processor does not report the leaf. The top bit of the leaf selects the basic or
// the extended range, and each range has its own highest leaf, so 0x80000001 is compared with the
// extended maximum.
std::optional<CpuidRegisters> Cpuid(unsigned leaf, unsigned subleaf = 0)
{
    const unsigned highest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (highest < leaf) {
        return std::nullopt;
    }
    CpuidRegisters r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// XGETBV raises an invalid-opcode fault unless the operating system has set OSXSAVE, so call this
// only after that CPUID bit was seen.
uint64_t Xgetbv0()
{
    unsigned eax = 0;
    unsigned edx = 0;
    // Inline rather than _xgetbv(), which would need XSAVE code generation for this unit.
    __asm__ __volatile__("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (uint64_t{edx} << 32) | eax;
}

// True only when all the requested bits are set, not just one of them.
constexpr bool HasBits(unsigned value, unsigned bits) { return (value & bits) == bits; }

bool UseAvx2()
{
    // Initialised once, even when several threads make the first call together.
    static const bool avx2 = ProcessorSupportsAvx2Variant();
    return avx2;
}

} // namespace

// The order matters: the OSXSAVE bit of leaf 1 must be confirmed before Xgetbv0 runs.
bool ProcessorSupportsAvx2Variant()
{
    const auto leaf1 = Cpuid(1);
    constexpr unsigned fma = 1u << 12, movbe = 1u << 22, osxsave = 1u << 27;
    if (!leaf1 || !HasBits(leaf1->ecx, fma | movbe | osxsave)) {
        return false;
    }
    constexpr uint64_t sseAndAvxState = 0x6;
    // Both bits are needed: a value of 0x3 leaves 0x2 after the mask, meaning that the upper
    // halves of the 256-bit registers are not preserved, and the test fails.
    if ((Xgetbv0() & sseAndAvxState) != sseAndAvxState) {
        return false;
    }
    const auto leaf7 = Cpuid(7);
    constexpr unsigned bmi1 = 1u << 3, avx2 = 1u << 5, bmi2 = 1u << 8;
    if (!leaf7 || !HasBits(leaf7->ebx, avx2 | bmi1 | bmi2)) {
        return false;
    }
    const auto extended = Cpuid(0x80000001u);
    constexpr unsigned lzcnt = 1u << 5;
    return extended && HasBits(extended->ecx, lzcnt);
}

#define ZEL_YUV_CONSTANT_ALPHA_ENTRY(name)                                                                   \
    void name(const uint8_t* const planes[4], const int64_t strides[4], uint8_t alpha, int32_t width,        \
        int32_t height, uint8_t* destination, int64_t destinationStride, YuvMatrix matrix)                   \
    {                                                                                                        \
        if (UseAvx2()) {                                                                                     \
            AVX2::name(planes, strides, alpha, width, height, destination, destinationStride, matrix);       \
        } else {                                                                                             \
            SSE2::name(planes, strides, alpha, width, height, destination, destinationStride, matrix);       \
        }                                                                                                    \
    }

#define ZEL_YUV_PLANE_ALPHA_ENTRY(name)                                                                      \
    void name(const uint8_t* const planes[4], const int64_t strides[4], int32_t width, int32_t height,       \
        uint8_t* destination, int64_t destinationStride, YuvMatrix matrix)                                   \
    {                                                                                                        \
        if (UseAvx2()) {                                                                                     \
            AVX2::name(planes, strides, width, height, destination, destinationStride, matrix);              \
        } else {                                                                                             \
            SSE2::name(planes, strides, width, height, destination, destinationStride, matrix);              \
        }                                                                                                    \
    }

// Each name must exist with the same signature in both the AVX2 and the SSE2 namespace, since the
// macro calls it in both.
ZEL_YUV_CONSTANT_ALPHA_ENTRY(ConvertYUV420ToBGRA)
ZEL_YUV_CONSTANT_ALPHA_ENTRY(ConvertYUV422ToBGRA)
ZEL_YUV_CONSTANT_ALPHA_ENTRY(ConvertYUV444ToBGRA)
ZEL_YUV_PLANE_ALPHA_ENTRY(ConvertYUVA420ToBGRA)
ZEL_YUV_PLANE_ALPHA_ENTRY(ConvertYUVA422ToBGRA)
ZEL_YUV_PLANE_ALPHA_ENTRY(ConvertYUVA444ToBGRA)
ZEL_YUV_CONSTANT_ALPHA_ENTRY(ConvertYUV420P10ToBGRA)
ZEL_YUV_CONSTANT_ALPHA_ENTRY(ConvertYUV422P10ToBGRA)
ZEL_YUV_CONSTANT_ALPHA_ENTRY(ConvertYUV444P10ToBGRA)
ZEL_YUV_PLANE_ALPHA_ENTRY(ConvertYUVA420P10ToBGRA)
ZEL_YUV_PLANE_ALPHA_ENTRY(ConvertYUVA422P10ToBGRA)
ZEL_YUV_PLANE_ALPHA_ENTRY(ConvertYUVA444P10ToBGRA)

#undef ZEL_YUV_CONSTANT_ALPHA_ENTRY
#undef ZEL_YUV_PLANE_ALPHA_ENTRY

} // namespace Zel::ColorSpaceConversion
