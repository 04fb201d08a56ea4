// The parts of RegistryKey common to both systems: a key of a registry export, and the choice
// between it and a key of the system.
#include "core/registry_export.h"
#include "platform/registry.h"

namespace vesk::platform {

namespace {

// 64-bit Windows keeps the 32-bit programs' part of the machine's Software key here.
constexpr WideView wow64Node = u"WOW6432Node";

bool isSoftwareKey(WideView component) { return equalsAsciiNoCase(component, u"Software"); }

WideString exportedPath(RegistryRoot root, const WideString& path, RegistryView view) {
    WideString full = root == RegistryRoot::currentUser ? u"HKEY_CURRENT_USER\\" : u"HKEY_LOCAL_MACHINE\\";
    if (root != RegistryRoot::localMachine || view != RegistryView::narrow32)
        return full + path;
    const std::size_t separator = path.find(u'\\');
    if (!isSoftwareKey(WideView(path).substr(0, separator)))
        return full + path;
    full += path.substr(0, separator) + u"\\" + WideString(wow64Node);
    if (separator != WideString::npos)
        full += path.substr(separator);
    return full;
}

} // namespace

RegistryKey RegistryKey::open(const RegistryExport& source, RegistryRoot root, const WideString& path,
                              RegistryView view) {
    RegistryKey key;
    key.exported_ = source.find(exportedPath(root, path, view));
    return key;
}

StringList RegistryKey::subkeyNames() const { return exported_ ? exported_->subkeyNames() : systemSubkeyNames(); }

std::optional<std::vector<std::uint8_t>> RegistryKey::valueData(const WideString& name) const {
    if (!exported_)
        return systemValueData(name);
    std::optional<ExportedValue> value = exported_->value(name);
    if (!value || value->data.empty())
        return std::nullopt;
    return std::move(value->data);
}

} // namespace vesk::platform
