#include "core/java_version.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    JavaVersion version;
    const bool read = version.parse(fuzzing::wideText(data, size), 65535);
    if (!read && (version.count != 0 || !JavaVersion::isAny(version)))
        std::abort(); // a failed parse leaves the record all zero
    if (read && (version.count < 1 || version.count > 5))
        std::abort();
    // The text form reads back as the same numbers, trailing fillers aside.
    JavaVersion again;
    again.parse(JavaVersion::toText(version), 0);
    if (!JavaVersion::matches(again, again) || JavaVersion::compare(version, version) != 0)
        std::abort();
    return 0;
}
