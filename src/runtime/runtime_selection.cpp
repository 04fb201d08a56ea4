/*
 * Decides which installed Java runtime a launch uses and records its JVM library in the launch
 * context. discoverRuntime tries places in a fixed order: the configured JRE path, the private
 * runtime, the default registry view, and then the 64-bit view, but only for a launcher that is
 * not itself 64-bit and that names a pair product. Each registry search gathers candidates, ranks
 * them with rankCandidates, lets selectRuntime pick one by the preferred versions, and then looks
 * for the library under the chosen home folder. When tracing is on, each step writes its reasoning
 * to the trace.
 */
#include "runtime/runtime_selection.h"

#include "runtime/runtime_folder.h"
#include "runtime/runtime_search.h"
#include "shared/launch_context.h"
#include "shared/trace.h"

#include <algorithm>

namespace vesk {

namespace {

// Three outcomes let discoverRuntime tell "nothing registered", which may go on to the 64-bit
// view, from "the chosen runtime lacks its library", which stops the search.
enum class SearchResult { noCandidate, noLibrary, found };

// The ranked list, the one chosen and why, and why the others were passed over.
void traceSelection(const CandidateList& ranked, const RuntimeCandidate* chosen, const WideString& matchedPattern) {
    // Returns before any text is built, so the per-candidate lines cost nothing when tracing is
    // off.
    if (!trace::enabled())
        return;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const RuntimeCandidate& candidate = ranked[i];
        const WideString place = u"  " + decimalText(static_cast<std::int64_t>(i + 1)) + u". " + candidate.homeFolder +
                                 u" (version " + JavaVersion::toText(candidate.version) + u")";
        // Entries are told apart by address, so `chosen` must point into `ranked` itself; a
        // pointer into a copy would mark every entry as passed over.
        if (&candidate != chosen)
            trace::line({place, u": passed over: ranked below the chosen runtime"});
        else if (matchedPattern.empty())
            trace::line({place, u": chosen: ranked first"});
        else
            trace::line({place, u": chosen: the first match of the preferred version ", matchedPattern});
    }
}

SearchResult searchRegistry(LaunchContext& context, platform::RegistryView view) {
    CandidateList candidates;
    findInstalledRuntimes(context, view, candidates);
    JavaVersion version;
    WideString home;
    if (!selectRuntime(*context.runtimeFilter, candidates, version, home)) {
        trace::line({u"registry search (", registryViewName(view), u"): no candidate"});
        return SearchResult::noCandidate;
    }
    // The version is stored as soon as a candidate is chosen, so it stays set on noLibrary as
    // well; jvmLibraryPath is then left empty.
    context.vm.foundVersion = version;
    const RuntimeLayout& layout = launcherRuntimeLayout(context);
    // The layout decides where under the home folder the library of the configured VM type is
    // sought; an empty path means none was found.
    context.vm.jvmLibraryPath = findJvmLibrary(home, context.runtimeFilter->vmType, layout).path;
    if (context.vm.jvmLibraryPath.empty()) {
        if (trace::enabled())
            trace::line({u"chosen runtime ", home, u" has no JVM library of the configured type: ",
                         noJvmLibraryReason(home, context.runtimeFilter->vmType, layout)});
        return SearchResult::noLibrary;
    }
    trace::line({u"registry runtime taken: ", context.vm.jvmLibraryPath});
    return SearchResult::found;
}

} // namespace

void rankCandidates(const RuntimeFilter& filter, CandidateList& candidates) {
    // A key is consulted only when all earlier keys tie: the preferred kind (only with favorKind),
    // a server VM (only with favorServer), then the higher version first. stable_sort keeps the
    // registry's order among full ties. Example: with neither option set, versions 11, 17, 8 sort
    // to 17, 11, 8.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const RuntimeCandidate& a, const RuntimeCandidate& b) {
        if (filter.favorKind && a.preferred != b.preferred)
            return a.preferred;
        if (filter.vmType == VmType::favorServer && a.hasServerVm != b.hasServerVm)
            return a.hasServerVm;
        return JavaVersion::compare(a.version, b.version) > 0;
    });
}

bool selectRuntime(const RuntimeFilter& filter, CandidateList& candidates, JavaVersion& version,
                   WideString& homeFolder) {
    if (candidates.empty())
        return false;
    rankCandidates(filter, candidates);
    const RuntimeCandidate* chosen = &candidates.front();
    WideString matchedPattern;
    // Preferred versions are tried in list order, and each one scans the ranked list from the top.
    // The first pattern that has any match wins, and it takes its best-ranked match. Example: if
    // only the third-ranked candidate matches the first pattern and the second-ranked matches the
    // second pattern, the third-ranked is chosen.
    for (const WideString& entry : filter.preferredVersions) {
        JavaVersion pattern;
        pattern.parse(entry, 0);
        auto match = std::find_if(candidates.begin(), candidates.end(), [&](const RuntimeCandidate& candidate) {
            return JavaVersion::matches(pattern, candidate.version);
        });
        if (match != candidates.end()) {
            chosen = &*match;
            matchedPattern = entry;
            break;
        }
    }
    traceSelection(candidates, chosen, matchedPattern);
    version = chosen->version;
    homeFolder = chosen->homeFolder;
    return true;
}

bool discoverRuntime(LaunchContext& context) {
    // When a configured JRE path does not resolve, the search falls through to the private runtime
    // rather than failing.
    if (!context.application->jrePath.empty() && resolveConfiguredRuntime(context))
        return true;
    if (usePrivateRuntime(context))
        return true;
    switch (searchRegistry(context, platform::RegistryView::standard)) {
    case SearchResult::found:
        return true;
    case SearchResult::noLibrary:
        trace::line({u"64-bit view: not searched (the default view had a candidate)"});
        return false; // the 64-bit view is tried only when the default view had no candidate
    case SearchResult::noCandidate:
        break;
    }
    // A 64-bit launcher's default view is already the 64-bit one, so a second search would read
    // the same keys.
    if (isWindows64Launcher(context)) {
        trace::line({u"64-bit view: searched already (the default view of a 64-bit launcher)"});
        return false;
    }
    if (context.application->pairProduct.empty()) {
        trace::line({u"64-bit view: not searched (no Pair Product)"});
        return false;
    }
    trace::line({u"64-bit view: searched for the Pair Product ", context.application->pairProduct});
    // This search overwrites context.vm's version and library path. Any candidate found there sets
    // runPairProduct, even when its library is missing and false is returned.
    const SearchResult wide = searchRegistry(context, platform::RegistryView::wide64);
    if (wide == SearchResult::noCandidate)
        return false;
    context.runPairProduct = true;
    trace::line(
        {u"the runtime lies in the 64-bit view: the Pair Product ", context.application->pairProduct, u" is started"});
    return wide == SearchResult::found;
}

} // namespace vesk
