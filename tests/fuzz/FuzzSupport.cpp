#include "FuzzSupport.h"

// UndefinedBehaviorSanitizer only prints its reports unless told to halt, and a fuzzer that
// goes on after one never keeps the input that caused it. These defaults make the first report
// end the run however the fuzzer is started; UBSAN_OPTIONS adds to them.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
