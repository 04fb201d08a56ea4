// A registry export (what "reg export" and the registry editor write): its keys, their subkeys
// and values, read into memory so that a runtime search can run against another machine's
// registry.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct ExportedValue {
    std::uint32_t type = 0;         // REG_SZ is 1, REG_EXPAND_SZ 2, REG_BINARY 3, REG_DWORD 4...
    std::vector<std::uint8_t> data; // as the registry returns it: text in UTF-16LE with its zero
};

class RegistryExport;

// One key of an export, found in it; valid while the export lives and nothing more is added.
class ExportedKey {
  public:
    WideString name() const;

    // The direct subkey of that name (without regard to ASCII case); none when there is none.
    std::optional<ExportedKey> subkey(WideView name) const;

    // Names of the direct subkeys in the order the registry enumerates them: sorted without
    // regard to ASCII case.
    StringList subkeyNames() const;

    // The value of that name ("" for the key's default value); none when there is none.
    std::optional<ExportedValue> value(WideView name) const;

  private:
    friend class RegistryExport;
    ExportedKey(const RegistryExport& owner, std::uint32_t node, std::uint32_t end)
        : owner_(&owner), node_(node), end_(end) {}

    const RegistryExport* owner_;
    std::uint32_t node_; // the node whose label ends with the key's name, or holds it within
    std::uint32_t end_;  // where the key's name ends in that label
};

// The keys are kept as a tree whose runs of keys with one subkey and no values are one node
// each, labelled with their names joined by "\", so that a deep path of keys no other line names
// costs one node, not one per key. Nodes, values and their names are kept in a few arrays, with
// hash indexes for finding a key's subkey and value by name: what is kept is a small multiple of
// the export's size whatever the shape of its keys (under eight times its UTF-8 bytes; reading it
// takes up to eleven, with the decoded text and the arrays' growth).
class RegistryExport {
  public:
    // The largest export read: a whole HKEY_LOCAL_MACHINE\SOFTWARE is a few hundred megabytes
    // at most in UTF-16. Memory is bounded by the export's size, not by this: see above.
    static constexpr std::size_t maxFileSize = 512u * 1024 * 1024;

    RegistryExport();

    // Adds the keys and values of one export file's bytes (UTF-16LE with its byte order mark as
    // "reg export" writes it, or UTF-8, or ANSI; "Windows Registry Editor Version 5.00" or
    // "REGEDIT4"). False with a message naming the line when the text is not such an export;
    // what was read before that line stays.
    bool add(std::string_view bytes, std::string& error);

    // The key of a full path whose first component names the hive ("HKEY_LOCAL_MACHINE\Software\X"
    // or "HKLM\Software\X"); none when the export holds no such key.
    std::optional<ExportedKey> find(WideView path) const;

    // How many key lines were read (a key named twice counts twice).
    std::size_t keyCount() const { return keyCount_; }

  private:
    friend class ExportedKey;
    static constexpr std::uint32_t none = 0xFFFFFFFF;

    struct Node {
        std::uint32_t parent;
        std::uint32_t labelBegin, labelLength; // in names_: one name or several joined by "\"
        std::uint32_t firstChild = none, previousSibling = none, nextSibling = none;
    };
    struct Value {
        std::uint32_t node;
        std::uint32_t nameBegin, nameLength; // in names_
        std::uint32_t type;
        std::uint32_t dataBegin, dataLength; // in data_; dataLength is `none` for a deleted value
    };
    // An open-addressing table of indexes into nodes_ or values_ (each plus one; 0 is a free slot),
    // with the hash of each one's name.
    struct Index {
        std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(16, 0);
        std::vector<std::uint32_t> hashes = std::vector<std::uint32_t>(16, 0);
        std::size_t used = 0;
    };

    WideView label(std::uint32_t node) const;
    WideView storedName(std::uint32_t begin, std::uint32_t length) const;
    std::uint32_t nameHash(std::uint32_t owner, WideView name) const;
    std::size_t childSlot(std::uint32_t parent, WideView name) const;
    std::size_t valueSlot(std::uint32_t node, WideView name) const;
    void addToIndex(Index& index, std::size_t slot, std::uint32_t entry, std::uint32_t hash);
    std::uint32_t storeName(WideView name);
    std::uint32_t addNode(std::uint32_t parent, WideView label);
    std::uint32_t split(std::uint32_t node, std::uint32_t at);
    std::uint32_t createKey(const std::vector<WideView>& names);
    void setValue(std::uint32_t node, WideView name, std::uint32_t type, const std::vector<std::uint8_t>& data);
    void deleteValue(std::uint32_t node, WideView name);

    std::uint64_t seed_;
    std::deque<Node> nodes_; // the first is the root, above the hives
    std::deque<Value> values_;
    WideString names_;
    std::vector<std::uint8_t> data_;
    Index children_, valueIndex_;
    std::size_t keyCount_ = 0;
};

} // namespace vesk
