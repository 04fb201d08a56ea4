/*
 * Searches the classic vendor keys under HKLM for installed runtimes, in the order of vendorKeys,
 * and then passes the same list to findModernRuntimes. A vendor key is searched only when the
 * runtime filter takes its kind (or a kind is favoured) and allows or favours its vendor;
 * otherwise the trace gives the reason. Each subkey name of a searched key is read as a version
 * and kept within the filter's bounds. Its JavaHome value, pointed at the "jre" folder for a
 * Development Kit, must then hold a JVM library for the VM type. Each runtime that passes is
 * appended in search order with its server-VM flag and preference, and this file merges no
 * candidate with another.
 */
#include "runtime/runtime_search.h"

#include "runtime/modern_runtimes.h"
#include "runtime/runtime_folder.h"
#include "runtime/runtime_provider.h"
#include "shared/launch_context.h"
#include "shared/launcher_location.h"
#include "shared/trace.h"

namespace vesk {

namespace {

using Kind = RuntimeKind;
using Vendor = RuntimeVendor;

// One classic key: the path ends with a backslash so subkey names append directly, and the kind
// and vendor are what the filter judges.
struct VendorKey {
    const char16_t* path;
    Kind kind;
    Vendor vendor;
};

// In the order they are searched.
constexpr VendorKey vendorKeys[] = {
    {u"Software\\JavaSoft\\Java Development Kit\\", Kind::developmentKit, Vendor::javaSoft},
    {u"Software\\JavaSoft\\Java Runtime Environment\\", Kind::runtimeEnvironment, Vendor::javaSoft},
    {u"Software\\JRockit\\Java Runtime Environment\\", Kind::runtimeEnvironment, Vendor::jRockit},
    {u"Software\\JRockit\\Java Development Kit\\", Kind::developmentKit, Vendor::jRockit},
    {u"Software\\IBM\\Java2 Runtime Environment\\", Kind::runtimeEnvironment, Vendor::ibm},
};

bool isSearched(const LaunchContext& context, const VendorKey& key) {
    return isSearched(*context.runtimeFilter, key.kind, key.vendor);
}

void tracePassedOver(const VendorKey& key, const WideString& name, WideView reason) {
    trace::line({u"  candidate HKLM\\", key.path, name, u": passed over: ", reason});
}

void searchVendorKey(const LaunchContext& context, const VendorKey& key, platform::RegistryView view,
                     CandidateList& candidates) {
    // Named as the launcher sees it ("default view"), opened where this process finds that view.
    const platform::RegistryKey vendorKey =
        openLauncherKey(context, platform::RegistryRoot::localMachine, key.path, view);
    trace::line({u"registry HKLM\\", key.path, u" (", registryViewName(view), u"): ",
                 vendorKey ? u"searched" : u"no such key"});
    if (!vendorKey)
        return;
    for (const WideString& name : vendorKey.subkeyNames()) {
        JavaVersion version;
        version.parse(name, 0);
        // Both bounds are tested on the key name alone, before the version key is opened, so
        // out-of-range versions cost no further registry reads. A version equal to either bound is
        // kept.
        if (JavaVersion::compare(version, context.runtimeFilter->maxVersion) > 0) {
            tracePassedOver(key, name, u"above the Maximum Version");
            continue;
        }
        if (JavaVersion::compare(version, context.runtimeFilter->minVersion) < 0) {
            tracePassedOver(key, name, u"below the Minimum Version");
            continue;
        }
        const platform::RegistryKey versionKey =
            openLauncherKey(context, platform::RegistryRoot::localMachine, key.path + name, view);
        if (!versionKey) {
            tracePassedOver(key, name, u"the key cannot be opened");
            continue;
        }
        const auto data = versionKey.valueData(u"JavaHome");
        WideString home = data ? javaHomeText(*data) : WideString();
        if (home.empty()) {
            tracePassedOver(key, name, u"no JavaHome value");
            continue;
        }
        // The keys' layout is Windows': so are the folders they name.
        if (home.back() != u'\\')
            home += u'\\';
        // A Development Kit's home is moved to its "jre" folder, as RuntimeCandidate's homeFolder
        // expects, and the JVM library is looked for there.
        if (key.kind == Kind::developmentKit)
            home += u"jre\\";
        // A JavaSoft JRE's client VM counts when the server VM is only favoured.
        const bool javaSoftRuntime = key.vendor == Vendor::javaSoft && key.kind == Kind::runtimeEnvironment;
        // Under favorServer a JavaSoft JRE is searched as any: a JRE with only a client VM is
        // kept, and one with both client and server VMs is recorded with serverVm false. Other
        // keys keep favorServer and report the server VM when it is present.
        const VmType lookupType = javaSoftRuntime && context.runtimeFilter->vmType == VmType::favorServer
                                      ? VmType::any
                                      : context.runtimeFilter->vmType;
        const RuntimeLayout& layout = launcherRuntimeLayout(context);
        const JvmLibrary library = findJvmLibrary(home, lookupType, layout);
        if (library.path.empty()) {
            if (trace::enabled())
                tracePassedOver(key, name, noJvmLibraryReason(home, lookupType, layout));
            continue;
        }
        // Preference needs the kind to be accepted as well as the vendor favoured. A key searched
        // only because a kind is favoured is therefore not preferred.
        const bool preferred = isPreferred(*context.runtimeFilter, key.kind, key.vendor);
        if (trace::enabled())
            traceCandidate(WideString(u"HKLM\\") + key.path + name, version, home, library.serverVm, preferred);
        candidates.push_back(RuntimeCandidate{version, std::move(home), library.serverVm, preferred});
    }
}

} // namespace

// The value's bytes are read as UTF-16LE and cut at the first NUL, because registry strings may
// carry their terminator. For example, "C:\J" followed by a zero character gives "C:\J".
WideString javaHomeText(const std::vector<std::uint8_t>& data) {
    WideString text = fromUtf16LeBytes(data.data(), data.size());
    const std::size_t zero = text.find(u'\0');
    if (zero != WideString::npos)
        text.resize(zero);
    return text;
}

void findInstalledRuntimes(const LaunchContext& context, platform::RegistryView view, CandidateList& candidates) {
    for (const VendorKey& key : vendorKeys) {
        if (isSearched(context, key))
            searchVendorKey(context, key, view, candidates);
        else
            trace::line({u"registry HKLM\\", key.path, u" (", registryViewName(view), u"): not searched: ",
                         notSearchedReason(*context.runtimeFilter, key.kind, key.vendor)});
    }
    // Runtimes from today's keys and JAVA_HOME are appended after the classic ones, in the same
    // registry view.
    findModernRuntimes(context, view, candidates);
}

} // namespace vesk
