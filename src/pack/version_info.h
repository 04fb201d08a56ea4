// The version resource (VS_VERSIONINFO): read as a tree of blocks, changed, and written again.
#pragma once

#include "core/text.h"
#include "pack/resource_tree.h"

#include <array>
#include <optional>
#include <string>

namespace vesk::pack {

// One block: a key, a binary (type 0) or text (type 1) value, and the blocks inside it.
struct VersionBlock {
    WideString key;
    std::uint16_t type = 0;
    Bytes value; // text values are UTF-16LE with their terminating zero
    std::vector<VersionBlock> children;
};

using VersionNumber = std::array<std::uint16_t, 4>;

// "1", "1.2", "1.2.3" or "1.2.3.4", each part 0 to 65535; missing parts are 0.
bool parseVersionNumber(const std::string& text, VersionNumber& number);

struct VersionChanges {
    std::optional<VersionNumber> fileVersion;
    std::optional<VersionNumber> productVersion;
    std::vector<std::pair<WideString, WideString>> strings; // set in every string table
    // A notice every string table's "Comments" must hold: added to it (after its text) when missing.
    WideString requiredComment;
};

bool parseVersionInfo(const Bytes& data, VersionBlock& root, std::string& error);
Bytes serializeVersionInfo(const VersionBlock& root);

// Sets the fixed versions and the strings, keeping every other block and string.
bool applyVersionChanges(VersionBlock& root, const VersionChanges& changes, std::string& error);

// Applies the changes to the image's version resource (the first one), or to a new one.
bool changeVersionResource(ResourceTree& tree, const VersionChanges& changes, std::string& error);

struct VersionSummary {
    VersionNumber fileVersion{};
    VersionNumber productVersion{};
    struct Table {
        WideString language; // e.g. 040904B0
        std::vector<std::pair<WideString, WideString>> strings;
    };
    std::vector<Table> tables;
};

bool summarizeVersionInfo(const VersionBlock& root, VersionSummary& summary, std::string& error);

// The summary of the tree's version resource (the first one); false when it has none or it is damaged.
bool summarizeVersionResource(const ResourceTree& tree, VersionSummary& summary, std::string& error);

std::string versionText(const VersionNumber& number);

} // namespace vesk::pack
