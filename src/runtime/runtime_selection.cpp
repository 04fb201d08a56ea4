#include "runtime/runtime_selection.h"

#include "runtime/runtime_folder.h"
#include "runtime/runtime_search.h"
#include "shared/launch_context.h"

#include <algorithm>

namespace vesk {

namespace {

enum class SearchResult { noCandidate, noLibrary, found };

SearchResult searchRegistry(LaunchContext& context, platform::RegistryView view) {
    CandidateList candidates;
    findInstalledRuntimes(context, view, candidates);
    JavaVersion version;
    WideString home;
    if (!selectRuntime(context, candidates, version, home))
        return SearchResult::noCandidate;
    context.foundVersion = version;
    context.jvmLibraryPath = findJvmLibrary(home, context.vmType).path;
    return context.jvmLibraryPath.empty() ? SearchResult::noLibrary : SearchResult::found;
}

} // namespace

void rankCandidates(const LaunchContext& context, CandidateList& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [&](const RuntimeCandidate& a, const RuntimeCandidate& b) {
        if (context.favorKind && a.preferred != b.preferred)
            return a.preferred;
        if (context.vmType == VmType::favorServer && a.hasServerVm != b.hasServerVm)
            return a.hasServerVm;
        return JavaVersion::compare(a.version, b.version) > 0;
    });
}

bool selectRuntime(const LaunchContext& context, CandidateList& candidates, JavaVersion& version,
                   WideString& homeFolder) {
    if (candidates.empty())
        return false;
    rankCandidates(context, candidates);
    const RuntimeCandidate* chosen = &candidates.front();
    for (const WideString& entry : context.preferredVersions) {
        JavaVersion pattern;
        pattern.parse(entry, 0);
        auto match = std::find_if(candidates.begin(), candidates.end(), [&](const RuntimeCandidate& candidate) {
            return JavaVersion::matches(pattern, candidate.version);
        });
        if (match != candidates.end()) {
            chosen = &*match;
            break;
        }
    }
    version = chosen->version;
    homeFolder = chosen->homeFolder;
    return true;
}

bool discoverRuntime(LaunchContext& context) {
    if (!context.jrePath.empty() && resolveConfiguredRuntime(context))
        return true;
    if (usePrivateRuntime(context))
        return true;
    switch (searchRegistry(context, platform::RegistryView::standard)) {
    case SearchResult::found:
        return true;
    case SearchResult::noLibrary:
        return false; // the 64-bit view is tried only when the default view had no candidate
    case SearchResult::noCandidate:
        break;
    }
    if (context.pairProduct.empty())
        return false;
    const SearchResult wide = searchRegistry(context, platform::RegistryView::wide64);
    if (wide == SearchResult::noCandidate)
        return false;
    context.runPairProduct = true;
    return wide == SearchResult::found;
}

} // namespace vesk
