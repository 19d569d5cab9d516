// MD5 throughput of our digest against OpenSSL's on the same buffers.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Hash/ZelMD5.h"

namespace {

// Grows to the largest size asked for and never shrinks. Growing may move the bytes, so a pointer
// taken earlier must not be used after a call with a larger size.
const std::vector<std::byte>& Buffer(size_t size)
{
    static std::vector<std::byte> buffer;
    if (buffer.size() < size) {
        buffer.resize(size);
        uint32_t x = 0x12345678;
        for (std::byte& b : buffer) {
            // Unsigned arithmetic wraps, and the fixed seed gives the same bytes on every run. The
            // top byte is taken because the low bits of such a generator repeat quickly.
            x = x * 1664525 + 1013904223;
            b = static_cast<std::byte>(x >> 24);
        }
    }
    return buffer;
}

void BM_ZelMD5(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::byte* data = Buffer(size).data();
    for (auto _ : state) {
        // Built inside the loop, so its set-up is part of the measured time.
        Zel::MD5 md5;
        md5.update(data, size);
        md5.finalize();
        benchmark::DoNotOptimize(md5.digest());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_OpenSslMD5(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::byte* data = Buffer(size).data();
    // One context serves all iterations; EVP_DigestInit_ex resets it each time, so its allocation
    // is not measured.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        if (EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
            EVP_DigestUpdate(context.get(), data, size) != 1 ||
            EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
            state.SkipWithError("OpenSSL MD5 failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

constexpr int64_t kMiB = 1 << 20;

BENCHMARK(BM_ZelMD5)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSslMD5)->Arg(kMiB)->Arg(64 * kMiB)->Unit(benchmark::kMillisecond);

} // namespace
