#include "core/registry_export.h"
#include "pack/exported_registry.h"
#include "platform/registry.h"

#include <cstdlib>
#include <string_view>

namespace {

using namespace vesk;

WideString upperCase(WideString text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}

// Walks the keys below `key` while the paths walked add up to less than `budget` characters: the
// names come in the registry's order (sorted by their upper case), each once; each is found by its
// name, and by its full path in another case, with the same subkeys.
void walk(const RegistryExport& registry, const ExportedKey& key, const WideString& path, std::size_t& budget) {
    const StringList names = key.subkeyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t cost = path.size() + 1 + names[i].size();
        if (cost > budget)
            return;
        budget -= cost;
        if (i > 0 && !(upperCase(names[i - 1]) < upperCase(names[i])))
            std::abort();
        const std::optional<ExportedKey> subkey = key.subkey(names[i]);
        if (!subkey || subkey->name() != names[i])
            std::abort();
        const WideString subpath = path + u"\\" + names[i];
        const std::optional<ExportedKey> again = registry.find(asciiLowerCase(subpath));
        if (!again || again->subkeyNames() != subkey->subkeyNames())
            std::abort();
        walk(registry, *subkey, subpath, budget);
    }
}

} // namespace

// Any bytes are read or refused with a message, never more; what was read can be walked and
// opened in either view.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RegistryExport registry;
    std::string error;
    if (!registry.add(bytes, error) && error.empty())
        std::abort();
    std::size_t budget = 1u << 18;
    for (const char16_t* hive : {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER", u"HKEY_USERS"})
        if (const std::optional<ExportedKey> key = registry.find(hive))
            walk(registry, *key, hive, budget);
    for (const auto view : {platform::RegistryView::narrow32, platform::RegistryView::wide64}) {
        const platform::RegistryKey key =
            ExportedRegistry(registry).open(platform::RegistryRoot::localMachine, u"Software\\JavaSoft", view);
        for (const WideString& name : key.subkeyNames())
            ExportedRegistry(registry)
                .open(platform::RegistryRoot::localMachine, u"Software\\JavaSoft\\" + name, view)
                .valueData(u"JavaHome");
    }
    return 0;
}
