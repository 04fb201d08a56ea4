/*
 * Any UTF-16 text builds a settings object, which must survive a lookup of real names and of empty
 * ones.
 */
#include "config/built_in_settings.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const BuiltInSettings settings(fuzzing::wideText(data, size));
    settings.lookup(u"Java Runtime Environment", u"Main Class");
    settings.lookup(u"", u"");
    return 0;
}
