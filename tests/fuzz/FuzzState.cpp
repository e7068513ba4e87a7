// libFuzzer entry point: arbitrary bytes as the host's saved state (FuzzTargets.h).
#include "FuzzSupport.h"
#include "FuzzTargets.h"

namespace
{
StateFuzzTarget* target = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    initialiseFuzzEnvironment();
    target = new StateFuzzTarget(); // never deleted, see initialiseFuzzEnvironment
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (! target->run (data, size))
        __builtin_trap();

    return 0;
}
