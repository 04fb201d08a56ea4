/*
 * Runs several path helpers on any UTF-16 text in both Windows and POSIX styles; the results are
 * discarded, so only a crash or a sanitizer report fails.
 */
#include "config/config_paths.h"
#include "jvm/class_path.h"
#include "jvm/stream_redirection.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const WideString path = fuzzing::wideText(data, size);
    for (PathStyle style : {PathStyle::windows, PathStyle::posix}) {
        iniPathFor(path, style);
        // The input text fills every path argument at once.
        perUserLocation(u"C:\\Data", path, path, path, style);
        parentFoldersToCreate(path, style);
        pieceSearch(path, u"C:\\App", style);
    }
    return 0;
}
