// The packaging tool's readers of outside files: the PE image and its resource directory, icon
// files and version resources. Beyond not crashing, whatever the reader accepts must survive the
// writer: resources written back into the image read back the same.
#include "pack/icon_file.h"
#include "pack/pe_image.h"
#include "pack/resource_tree.h"
#include "pack/version_info.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk::pack;

void require(bool condition) {
    if (!condition)
        __builtin_trap();
}

void versionRoundTrip(const Bytes& data) {
    VersionBlock root;
    std::string error;
    if (!parseVersionInfo(data, root, error))
        return;
    VersionSummary summary;
    require(summarizeVersionInfo(root, summary, error));
    VersionChanges changes;
    changes.fileVersion = VersionNumber{1, 2, 3, 4};
    changes.strings = {{u"CompanyName", u"Acme"}};
    require(applyVersionChanges(root, changes, error));
    const Bytes written = serializeVersionInfo(root);
    if (written.size() > 0xFFFF)
        return; // the writer of the image refuses these
    VersionBlock again;
    require(parseVersionInfo(written, again, error));
    require(serializeVersionInfo(again) == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, data + size);
    std::string error;

    versionRoundTrip(file);
    std::vector<IconImage> icons;
    if (readIconFile(file, icons, error))
        require(!icons.empty());

    PeImage image;
    ResourceTree tree;
    if (!readPeImage(file, image, error) || !readResourceTree(file, image, tree, error))
        return 0;
    for (const Resource& resource : tree.resources)
        if (resource.type == ResourceName{resource_type::version, {}})
            versionRoundTrip(resource.data);
    replaceMainIcon(tree, {IconImage{16, 16, 0, 1, 32, Bytes(40, 1)}});

    Bytes rewritten = file;
    if (!writeResourceTree(rewritten, tree, error))
        return 0;
    require(updatePeChecksum(rewritten, error));
    PeImage after;
    ResourceTree reread;
    require(readPeImage(rewritten, after, error));
    require(readResourceTree(rewritten, after, reread, error));
    for (const Resource& resource : reread.resources) {
        const Resource* original = tree.find(resource.type, resource.name, resource.language);
        require(original && original->data == resource.data && original->codePage == resource.codePage);
    }
    for (const Resource& resource : tree.resources)
        require(reread.find(resource.type, resource.name, resource.language) != nullptr);
    return 0;
}
