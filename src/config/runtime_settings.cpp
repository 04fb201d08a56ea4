/*
 * Turns the "JVM Source" and "VM Provider" texts into RuntimeFilter flags by matching them against
 * two tables. The two helpers set separate fields, so their order in applyRuntimeSettings does not
 * change the result.
 */
#include "config/runtime_settings.h"

#include "platform/locale.h"
#include "shared/launch_context.h"

namespace vesk {

namespace {

// One accepted JVM Source value: which kinds pass, with favorKind true for the favor_ rows and
// false for the only_ rows.
struct KindRow {
    const char16_t* value;
    bool acceptJdk;
    bool acceptJre;
    bool favorKind;
};

constexpr KindRow kindRows[] = {
    {u"favor_JRE", false, true, true},
    {u"favor_JDK", true, false, true},
    {u"only_JRE", false, true, false},
    {u"only_JDK", true, false, false},
};

struct VendorRow {
    const char16_t* name;
    bool allowJRockit, favorJRockit, allowJavaSoft, favorJavaSoft, allowIbm, favorIbm;
};

// The first row can never match: an empty value never reaches the table.
constexpr VendorRow vendorRows[] = {
    {u"", false, false, true, true, false, false},
    {u"jrockit", true, true, false, false, false, false},
    {u"ibm", false, false, false, false, true, true},
    {u"favor_sun", true, false, true, true, true, false},
    {u"favor_jrockit", true, true, true, false, true, false},
    {u"favor_ibm", true, false, true, false, true, true},
    {u"any", true, false, true, false, true, false},
};

void applyJvmSource(RuntimeFilter& filter, const WideString& jvmSource) {
    // An empty value accepts both kinds and leaves favorKind as the filter had it.
    if (jvmSource.empty()) {
        filter.acceptJdk = true;
        filter.acceptJre = true;
        return;
    }
    for (const KindRow& row : kindRows) {
        // Exact, case-sensitive comparison: "Favor_JRE" matches no row.
        if (jvmSource == row.value) {
            filter.acceptJdk = row.acceptJdk;
            filter.acceptJre = row.acceptJre;
            filter.favorKind = row.favorKind;
            return;
        }
    }
    // An unmatched value accepts neither kind.
    filter.acceptJdk = false;
    filter.acceptJre = false;
    filter.favorKind = false;
}

void applyVmProvider(RuntimeFilter& filter, const WideString& vmProvider) {
    // An empty or unmatched value leaves all six vendor flags as they were; "IBM" matches the
    // "ibm" row without regard to case, allowing and favoring only IBM.
    if (vmProvider.empty())
        return;
    for (const VendorRow& row : vendorRows) {
        if (platform::compareNoCase(vmProvider, row.name) != 0)
            continue;
        filter.allowJRockit = row.allowJRockit;
        filter.favorJRockit = row.favorJRockit;
        filter.allowJavaSoft = row.allowJavaSoft;
        filter.favorJavaSoft = row.favorJavaSoft;
        filter.allowIbm = row.allowIbm;
        filter.favorIbm = row.favorIbm;
        return;
    }
}

} // namespace

void applyRuntimeSettings(RuntimeFilter& filter, const WideString& jvmSource, const WideString& vmProvider) {
    applyJvmSource(filter, jvmSource);
    applyVmProvider(filter, vmProvider);
}

bool singleInstanceRequested(const WideString& applicationType, const WideString& singleInstance) {
    // Exact comparison, unlike isYes: "Yes" asks for nothing, and a service never runs as a single
    // instance.
    return applicationType != u"service" && singleInstance == u"yes";
}

} // namespace vesk
