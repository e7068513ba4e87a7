// libFuzzer entry point: arbitrary bytes as a value typed into a knob's field
// (TypedValueFuzzTarget.h).
#include "FuzzSupport.h"
#include "TypedValueFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    TypedValueFuzzTarget target;
    if (! target.run (data, size))
        __builtin_trap();

    return 0;
}
