/*
 * Serves registry opens from a registry export. exportedPath turns a root, a path and a view into
 * the full key name used in the export, and open wraps a found key in a KeySource that answers
 * subkey names and values.
 */
#include "pack/exported_registry.h"

#include <memory>

namespace vesk {

namespace {

using platform::RegistryRoot;
using platform::RegistryView;

// 64-bit Windows keeps the 32-bit programs' part of the machine's Software key here.
constexpr WideView wow64Node = u"WOW6432Node";

// Compared without regard to case, so "SOFTWARE" also counts.
bool isSoftwareKey(WideView component) { return equalsAsciiNoCase(component, u"Software"); }

// Example: local machine, 32-bit view, "Software\X" gives
// "HKEY_LOCAL_MACHINE\Software\WOW6432Node\X". "Software" alone gives "...\Software\WOW6432Node".
// The current user's keys and other views keep the path as given.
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

class ExportedKeySource final : public platform::KeySource {
  public:
    explicit ExportedKeySource(const ExportedKey& key) : key_(key) {}

    StringList subkeyNames() const override { return key_.subkeyNames(); }

    std::optional<platform::RegistryValue> value(const WideString& name) const override {
        std::optional<ExportedValue> found = key_.value(name);
        if (!found)
            return std::nullopt;
        return platform::RegistryValue{found->type, std::move(found->data)};
    }

  private:
    // A member of type ExportedKey, copied from the key open found.
    ExportedKey key_;
};

} // namespace

platform::RegistryKey ExportedRegistry::open(RegistryRoot root, const WideString& path, RegistryView view) const {
    const std::optional<ExportedKey> key = source_.find(exportedPath(root, path, view));
    // A key missing from the export opens as an empty RegistryKey.
    if (!key)
        return {};
    return platform::RegistryKey(std::make_unique<ExportedKeySource>(*key));
}

} // namespace vesk
