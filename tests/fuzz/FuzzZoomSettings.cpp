// libFuzzer entry point: arbitrary bytes as the editor's zoom settings file
// (ZoomSettingsFuzzTarget.h).
#include "FuzzSupport.h"
#include "ZoomSettingsFuzzTarget.h"

namespace
{
ZoomSettingsFuzzTarget* target = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzEnvironment();
    target = new ZoomSettingsFuzzTarget(); // never deleted, see initialiseFuzzEnvironment
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! target->run (data, size))
        __builtin_trap();

    return 0;
}
