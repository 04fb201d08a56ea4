/*
 * Feeds arbitrary bytes, as wide text, through the VM parameter functions and aborts when a result
 * breaks a bound: more options than text characters, or a parameter end before its start or past
 * the end of the text.
 */
#include "jvm/vm_parameters.h"
#include "shared/launch_context.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const WideString text = fuzzing::wideText(data, size);
    LaunchContext context;
    StringList options;
    appendVmParameters(context, text, options);
    if (options.size() > text.size())
        std::abort(); // every option takes at least one character of the text
    for (std::size_t start = 0; start < text.size(); ++start) {
        const std::size_t end = vmParameterEnd(text, start);
        if (end < start || end > text.size())
            std::abort();
    }
    // A fixed memory status, so that applyMemoryShare gets the same figures for every input.
    const platform::MemoryStatus memory{0xFFFFFFFFull, 0x7FFF0000ull};
    if (isMemoryShare(text))
        applyMemoryShare(text, memory);
    parseStackSize(text);
    return 0;
}
