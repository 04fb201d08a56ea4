// The kind and vendor of a registered runtime, and how the runtime filter treats them.
#pragma once

#include "shared/launch_context.h"

namespace vesk {

enum class RuntimeKind { developmentKit, runtimeEnvironment };

// The three providers the runtime filter knows; runtimes of today's vendors belong to javaSoft
// (HotSpot builds) or ibm (OpenJ9 builds).
enum class RuntimeVendor { javaSoft, jRockit, ibm };

inline bool kindAccepted(const RuntimeFilter& filter, RuntimeKind kind) {
    return kind == RuntimeKind::developmentKit ? filter.acceptJdk : filter.acceptJre;
}

inline bool vendorFavored(const RuntimeFilter& filter, RuntimeVendor vendor) {
    switch (vendor) {
    case RuntimeVendor::javaSoft:
        return filter.favorJavaSoft;
    case RuntimeVendor::jRockit:
        return filter.favorJRockit;
    case RuntimeVendor::ibm:
        return filter.favorIbm;
    }
    return false;
}

inline bool vendorAllowed(const RuntimeFilter& filter, RuntimeVendor vendor) {
    switch (vendor) {
    case RuntimeVendor::javaSoft:
        return filter.allowJavaSoft;
    case RuntimeVendor::jRockit:
        return filter.allowJRockit;
    case RuntimeVendor::ibm:
        return filter.allowIbm;
    }
    return false;
}

// Whether runtimes of this kind and vendor are looked for at all.
inline bool isSearched(const RuntimeFilter& filter, RuntimeKind kind, RuntimeVendor vendor) {
    return (filter.favorKind || kindAccepted(filter, kind)) &&
           (vendorAllowed(filter, vendor) || vendorFavored(filter, vendor));
}

// Why runtimes of this kind and vendor are not looked for (for the decision trace); empty when they are.
inline const char16_t* notSearchedReason(const RuntimeFilter& filter, RuntimeKind kind, RuntimeVendor vendor) {
    if (!filter.favorKind && !kindAccepted(filter, kind))
        return kind == RuntimeKind::developmentKit ? u"JDK not accepted (JVM Source)"
                                                   : u"JRE not accepted (JVM Source)";
    if (!vendorAllowed(filter, vendor) && !vendorFavored(filter, vendor))
        return vendor == RuntimeVendor::ibm       ? u"vendor IBM not allowed (VM Provider)"
               : vendor == RuntimeVendor::jRockit ? u"vendor JRockit not allowed (VM Provider)"
                                                  : u"vendor JavaSoft not allowed (VM Provider)";
    return u"";
}

// A found runtime of this kind and vendor ranks first when a kind is favoured.
inline bool isPreferred(const RuntimeFilter& filter, RuntimeKind kind, RuntimeVendor vendor) {
    return kindAccepted(filter, kind) && vendorFavored(filter, vendor);
}

} // namespace vesk
