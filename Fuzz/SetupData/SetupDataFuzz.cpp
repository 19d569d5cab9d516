// The machine settings file ("<title>_settings.xml"), edited by hand: every
// kind of value read, then one written back over what was read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "System/SetupData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ZelFuzz::FuzzFolder& folder = ZelFuzz::FuzzFolder::Get();
    SetupData* setup = SetupData::GetInstance();
    setup->SetApplicationTitle(L"Fuzz");
    folder.Write("Fuzz_settings.xml", data, size);
    for (const wchar_t* key : {L"A", L"B", L"C"}) {
        std::wstring text;
        setup->GetString(key, text);
        int number = 0;
        setup->GetInt(key, number);
        bool flag = false;
        setup->GetBool(key, flag);
        unsigned count = 0;
        setup->GetBinary(key, nullptr, count);
        unsigned char bytes[16];
        count = sizeof bytes;
        setup->GetBinary(key, bytes, count);
    }
    setup->SetString(L"B", L"written");
    return 0;
}
