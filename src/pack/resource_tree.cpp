#include "pack/resource_tree.h"
#include "pack/byte_cursor.h"
#include "pack/failure.h"
#include "pack/resource_placement.h"

#include "core/text.h"

#include <algorithm>
#include <map>

namespace vesk::pack {

namespace {

constexpr std::uint32_t kHighBit = 0x80000000;
constexpr std::size_t kDirectorySize = 16;
constexpr std::size_t kNamedEntryCountField = 12;
constexpr std::size_t kNumberedEntryCountField = 14;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
constexpr std::size_t kDataAlignment = 8;
// Far more than any real image holds; the callers search the list once per change.
constexpr std::size_t kMaximumResources = 20000;
// What the reader may copy out of the file (names and data), as a multiple of the file's size.
constexpr std::size_t kCopyBudgetPerFileByte = 4;

char16_t asciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Reads the directory within bounds that no damaged or hostile one can stretch. Every table is
// read once: one reached twice, or lying across another, is refused, which in a tree only damage
// or malice makes, so no more entries are visited than the section has room for. Every byte
// copied out of the file (a name each time it is read and each time a resource keeps it, and the
// data) counts against a budget of a few times the file's size, as entries may share names and
// data.
struct DirectoryReader {
    const Bytes& file;
    const PeImage& image;
    ByteCursor directory; // from the root table to the end of the resource section's raw data
    std::string& error;
    std::map<std::size_t, std::size_t> tables; // the start and end of every table read so far
    std::size_t copied = 0;

    bool charge(std::size_t bytes) {
        copied += bytes;
        if (copied > kCopyBudgetPerFileByte * file.size())
            return fail(error, "damaged resource directory (entries share names or data beyond reason)");
        return true;
    }

    bool claimTable(std::size_t start, std::size_t end) {
        const auto next = tables.lower_bound(start);
        if ((next != tables.end() && next->first < end) || (next != tables.begin() && std::prev(next)->second > start))
            return fail(error, "damaged resource directory (a table is reached twice or lies across another)");
        tables.emplace(start, end);
        return true;
    }

    bool readName(std::uint32_t field, ResourceName& name) {
        if ((field & kHighBit) == 0) {
            if (field > 0xFFFF)
                return fail(error, "damaged resource directory (an entry's number is out of range)");
            name.id = static_cast<std::uint16_t>(field);
            return true;
        }
        ByteCursor text = directory.from(field & ~kHighBit);
        const std::uint16_t length = text.u16();
        if (!text.ok())
            return fail(error, "damaged resource directory (a name lies outside the section)");
        ByteCursor units = text.take(length * 2u);
        if (length == 0 || !units.ok())
            return fail(error, "damaged resource directory (a name is cut short)");
        if (!charge(length * 2u))
            return false;
        for (std::uint16_t i = 0; i < length; ++i)
            name.text.push_back(static_cast<char16_t>(units.u16()));
        return true;
    }

    // Calls visit(entryName, entryField) for every entry of the directory at `offset`.
    template <typename Visit> bool forEachEntry(std::uint32_t offset, Visit visit) {
        ByteCursor table = directory.window(offset, kDirectorySize);
        const std::size_t start = table.position();
        const std::size_t count =
            std::size_t{table.seek(kNamedEntryCountField).u16()} + table.seek(kNumberedEntryCountField).u16();
        if (!table.ok())
            return fail(error, "damaged resource directory (a table lies outside the section)");
        ByteCursor entries = directory.window(std::uint64_t{offset} + kDirectorySize, count * kEntrySize);
        if (!entries.ok())
            return fail(error, "damaged resource directory (a table is cut short)");
        if (!claimTable(start, entries.position() + entries.size()))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            ResourceName name;
            const std::uint32_t nameField = entries.u32();
            const std::uint32_t targetField = entries.u32();
            if (!readName(nameField, name) || !visit(name, targetField))
                return false;
        }
        return true;
    }

    bool subdirectory(std::uint32_t field, std::uint32_t& offset) {
        if ((field & kHighBit) == 0)
            return fail(error, "damaged resource directory (data where a table belongs)");
        offset = field & ~kHighBit;
        return true;
    }

    // The resource's data, its type's and its name's text each counted as copied again.
    bool readData(std::uint32_t field, Resource& resource) {
        if ((field & kHighBit) != 0)
            return fail(error, "damaged resource directory (a table where data belongs)");
        ByteCursor entry = directory.window(field, kDataEntrySize);
        const std::uint32_t rva = entry.u32();
        const std::uint32_t size = entry.u32();
        resource.codePage = entry.u32();
        if (!entry.ok())
            return fail(error, "damaged resource directory (a data entry lies outside the section)");
        const std::optional<std::size_t> offset =
            size == 0 ? std::optional<std::size_t>(0) : image.fileOffsetOf(rva, size);
        if (!offset)
            return fail(error, "damaged resource directory (resource data lies outside the image's sections)");
        if (!charge(size + 2 * (resource.type.text.size() + resource.name.text.size())))
            return false;
        resource.data.assign(file.begin() + static_cast<std::ptrdiff_t>(*offset),
                             file.begin() + static_cast<std::ptrdiff_t>(*offset + size));
        return true;
    }
};

// The tree grouped by type and name, each level in the order Windows searches it.
struct NameGroup {
    ResourceName name;
    std::vector<const Resource*> languages;
};
struct TypeGroup {
    ResourceName type;
    std::vector<NameGroup> names;
};

std::vector<TypeGroup> grouped(const ResourceTree& tree) {
    std::vector<const Resource*> sorted;
    for (const Resource& resource : tree.resources)
        sorted.push_back(&resource);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource* a, const Resource* b) {
        if (a->type != b->type)
            return resourceNameLess(a->type, b->type);
        if (a->name != b->name)
            return resourceNameLess(a->name, b->name);
        return a->language < b->language;
    });
    std::vector<TypeGroup> types;
    for (const Resource* resource : sorted) {
        if (types.empty() || types.back().type != resource->type)
            types.push_back({resource->type, {}});
        std::vector<NameGroup>& names = types.back().names;
        if (names.empty() || names.back().name != resource->name)
            names.push_back({resource->name, {}});
        if (!names.back().languages.empty() && names.back().languages.back()->language == resource->language)
            continue; // a duplicate key: the first one wins, as a lookup would find it
        names.back().languages.push_back(resource);
    }
    return types;
}

std::uint16_t countNamed(const std::vector<ResourceName>& names) {
    return static_cast<std::uint16_t>(std::count_if(names.begin(), names.end(), [](auto& n) { return n.isText(); }));
}

} // namespace

bool resourceNameLess(const ResourceName& a, const ResourceName& b) {
    if (a.isText() != b.isText())
        return a.isText();
    if (!a.isText())
        return a.id < b.id;
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                        [](char16_t x, char16_t y) { return asciiUpper(x) < asciiUpper(y); });
}

std::string describeResourceName(const ResourceName& name) {
    return name.isText() ? "\"" + toUtf8(name.text) + "\"" : std::to_string(name.id);
}

const Resource* ResourceTree::find(const ResourceName& type, const ResourceName& name, std::uint16_t language) const {
    for (const Resource& resource : resources)
        if (resource.type == type && resource.name == name && resource.language == language)
            return &resource;
    return nullptr;
}

void ResourceTree::put(Resource resource) {
    for (Resource& existing : resources)
        if (existing.type == resource.type && existing.name == resource.name &&
            existing.language == resource.language) {
            existing = std::move(resource);
            return;
        }
    resources.push_back(std::move(resource));
}

std::size_t ResourceTree::remove(const ResourceName& type, const ResourceName& name) {
    const auto end = std::remove_if(resources.begin(), resources.end(),
                                    [&](const Resource& r) { return r.type == type && r.name == name; });
    const auto removed = static_cast<std::size_t>(resources.end() - end);
    resources.erase(end, resources.end());
    return removed;
}

bool readResourceTree(const Bytes& file, const PeImage& image, ResourceTree& tree, std::string& error) {
    tree = ResourceTree{};
    const DataDirectory directory = image.directory(kResourceDirectory);
    if (directory.rva == 0 || directory.size == 0)
        return fail(error, "the image has no resource section");
    const SectionHeader* section = image.sectionAt(directory.rva);
    const std::optional<std::size_t> root = image.fileOffsetOf(directory.rva, kDirectorySize);
    if (!section || !root)
        return fail(error, "damaged PE image (the resource directory lies outside its sections)");

    const std::size_t sectionEnd = section->pointerToRawData + std::size_t{section->sizeOfRawData};
    DirectoryReader reader{file, image, ByteCursor(file).window(*root, sectionEnd - *root), error, {}, 0};
    return reader.forEachEntry(0, [&](const ResourceName& type, std::uint32_t typeField) {
        std::uint32_t typeTable = 0;
        return reader.subdirectory(typeField, typeTable) &&
               reader.forEachEntry(typeTable, [&](const ResourceName& name, std::uint32_t nameField) {
                   std::uint32_t nameTable = 0;
                   return reader.subdirectory(nameField, nameTable) &&
                          reader.forEachEntry(nameTable, [&](const ResourceName& language, std::uint32_t dataField) {
                              if (language.isText())
                                  return fail(error, "damaged resource directory (a language given by name)");
                              if (tree.resources.size() >= kMaximumResources)
                                  return fail(error, "damaged resource directory (too many entries)");
                              Resource resource{type, name, language.id, 0, {}};
                              if (!reader.readData(dataField, resource))
                                  return false;
                              tree.resources.push_back(std::move(resource));
                              return true;
                          });
               });
    });
}

Bytes serializeResourceTree(const ResourceTree& tree, std::uint32_t sectionRva) {
    const std::vector<TypeGroup> types = grouped(tree);

    // Offsets: the root table, the type tables, the name tables, the data entries, the strings,
    // then the data.
    std::size_t offset = kDirectorySize + types.size() * kEntrySize;
    std::vector<std::size_t> typeTables, nameTables;
    for (const TypeGroup& type : types) {
        typeTables.push_back(offset);
        offset += kDirectorySize + type.names.size() * kEntrySize;
    }
    std::size_t resourceCount = 0;
    for (const TypeGroup& type : types)
        for (const NameGroup& name : type.names) {
            nameTables.push_back(offset);
            offset += kDirectorySize + name.languages.size() * kEntrySize;
            resourceCount += name.languages.size();
        }
    const std::size_t dataEntries = offset;
    offset += resourceCount * kDataEntrySize;

    Bytes section(offset, 0);
    const auto putString = [&](const std::u16string& text) {
        const std::size_t at = section.size();
        appendU16(section, static_cast<std::uint16_t>(text.size()));
        for (char16_t c : text)
            appendU16(section, c);
        return static_cast<std::uint32_t>(at) | kHighBit;
    };
    const auto nameField = [&](const ResourceName& name) { return name.isText() ? putString(name.text) : name.id; };
    const auto putTable = [&](std::size_t at, const std::vector<ResourceName>& names) {
        writeU16(section, at + kNamedEntryCountField, countNamed(names));
        writeU16(section, at + kNumberedEntryCountField, static_cast<std::uint16_t>(names.size() - countNamed(names)));
        for (std::size_t i = 0; i < names.size(); ++i)
            writeU32(section, at + kDirectorySize + i * kEntrySize, nameField(names[i]));
    };
    const auto linkEntry = [&](std::size_t table, std::size_t index, std::uint32_t target) {
        writeU32(section, table + kDirectorySize + index * kEntrySize + 4, target);
    };

    std::vector<ResourceName> typeNames;
    for (const TypeGroup& type : types)
        typeNames.push_back(type.type);
    putTable(0, typeNames);

    std::size_t nameIndex = 0;
    std::size_t entryIndex = 0;
    std::vector<std::pair<std::size_t, const Resource*>> dataToPlace;
    for (std::size_t t = 0; t < types.size(); ++t) {
        linkEntry(0, t, static_cast<std::uint32_t>(typeTables[t]) | kHighBit);
        std::vector<ResourceName> names;
        for (const NameGroup& name : types[t].names)
            names.push_back(name.name);
        putTable(typeTables[t], names);
        for (std::size_t n = 0; n < types[t].names.size(); ++n, ++nameIndex) {
            const std::size_t table = nameTables[nameIndex];
            linkEntry(typeTables[t], n, static_cast<std::uint32_t>(table) | kHighBit);
            std::vector<ResourceName> languages;
            for (const Resource* resource : types[t].names[n].languages)
                languages.push_back({resource->language, {}});
            putTable(table, languages);
            for (std::size_t l = 0; l < languages.size(); ++l, ++entryIndex) {
                const std::size_t entry = dataEntries + entryIndex * kDataEntrySize;
                linkEntry(table, l, static_cast<std::uint32_t>(entry));
                dataToPlace.emplace_back(entry, types[t].names[n].languages[l]);
            }
        }
    }
    for (const auto& [entry, resource] : dataToPlace) {
        padTo(section, kDataAlignment);
        writeU32(section, entry, static_cast<std::uint32_t>(sectionRva + section.size()));
        writeU32(section, entry + 4, static_cast<std::uint32_t>(resource->data.size()));
        writeU32(section, entry + 8, resource->codePage);
        section.insert(section.end(), resource->data.begin(), resource->data.end());
    }
    padTo(section, kDataAlignment);
    return section;
}

bool writeResourceTree(Bytes& file, const ResourceTree& tree, std::string& error) {
    PeImage image;
    if (!readPeImage(file, image, error) || !resourcesRewritable(image, error))
        return false;
    if (tree.resources.size() > kMaximumResources)
        return fail(error, "more than " + std::to_string(kMaximumResources) + " resources");
    ResourcePlacement placement;
    return chooseResourcePlacement(file, image, placement, error) &&
           applyResourcePlacement(file, image, placement, serializeResourceTree(tree, placement.rva), error);
}

} // namespace vesk::pack
