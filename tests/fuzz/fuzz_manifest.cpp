// The manifest editor on any text: the first byte picks the changes, the rest is the manifest.
#include "pack/manifest.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const std::string original(reinterpret_cast<const char*>(data + 1), size - 1);
    pack::ManifestChanges changes;
    changes.identityName = choice & 1 ? "Acme.Planner" : "";
    changes.identityVersion = choice & 2 ? "2.1.0.0" : "";
    if (choice & 4)
        changes.description = u"Acme <Planner> & \"Co\"";
    if (choice & 8)
        changes.dpiAwareness = static_cast<pack::DpiAwareness>((choice >> 4) % 3);
    if (choice & 64)
        changes.executionLevel = static_cast<pack::ExecutionLevel>((choice >> 6) % 3);
    std::string manifest = original, error;
    if (!pack::applyManifestChanges(manifest, changes, error)) {
        if (manifest != original || error.empty()) // a refusal leaves the text as it was, and says why
            std::abort();
        return 0;
    }
    // What it wrote it can edit again, and the same changes then change nothing more.
    std::string again = manifest;
    if (!pack::applyManifestChanges(again, changes, error) || again != manifest)
        std::abort();
    return 0;
}
