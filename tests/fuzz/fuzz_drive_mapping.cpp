// A Windows path read through a drive mapping, as `explain` reads a Windows launcher's paths on
// Linux. Beyond not crashing, every path of C: names a file within C:'s folder, with no "." or
// ".." left to lead out of it, whatever the path holds.
#include "platform/files.h"
#include "platform/posix/host_path.h"

#include "fuzz_input.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    // A folder that does not exist: names are looked up only as far as the first that is missing.
    constexpr std::string_view folder = "/nonexistent-vesk-drive";
    const platform::DriveMapping drives({{u'C', WideString(u"/nonexistent-vesk-drive")}});
    const std::string host = platform::hostPath(u"C:\\" + fuzzing::wideText(data, size));
    if (!host.starts_with(folder) || (host.size() > folder.size() && host[folder.size()] != '/'))
        std::abort();
    for (std::size_t start = folder.size(); start < host.size();) {
        const std::size_t end = std::min(host.find('/', start + 1), host.size());
        const std::string_view name = std::string_view(host).substr(start + 1, end - start - 1);
        if (name == "." || name == "..")
            std::abort();
        start = end;
    }
    return 0;
}
