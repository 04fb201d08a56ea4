#include "core/registry_export.h"
#include "platform/registry.h"

#include <cstdlib>
#include <string_view>

// Any bytes are read or refused with a message, never more; what was read can be walked and
// opened in either view.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    RegistryExport registry;
    std::string error;
    if (!registry.add(bytes, error) && error.empty())
        std::abort();
    const ExportedKey* software = registry.find(u"HKEY_LOCAL_MACHINE\\Software");
    if (software)
        for (const WideString& name : software->subkeyNames())
            if (!software->subkey(name))
                std::abort();
    for (const auto view : {platform::RegistryView::narrow32, platform::RegistryView::wide64}) {
        const platform::RegistryKey key =
            platform::RegistryKey::open(registry, platform::RegistryRoot::localMachine, u"Software\\JavaSoft", view);
        for (const WideString& name : key.subkeyNames())
            platform::RegistryKey::open(registry, platform::RegistryRoot::localMachine, u"Software\\JavaSoft\\" + name,
                                        view)
                .valueData(u"JavaHome");
    }
    return 0;
}
