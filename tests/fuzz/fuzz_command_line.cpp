#include "core/split_command_line.h"
#include "launcher/command_line.h"

#include "fuzz_input.h"

#include <cstdlib>

// Splitting never loses or invents text: the pieces, without quotes, come from the input in order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const WideString text = fuzzing::wideText(data, size);
    std::size_t position = 0;
    for (const WideString& piece : splitCommandLine(text)) {
        const std::size_t found = text.find(piece, position);
        if (found == WideString::npos)
            std::abort();
        position = found + piece.size();
    }
    argumentsOf(text);
    return 0;
}
