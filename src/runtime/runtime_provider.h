// The kind and vendor of a registered runtime, and how the runtime filter treats them.
#pragma once

#include "shared/launch_context.h"

namespace vesk {

enum class RuntimeKind { developmentKit, runtimeEnvironment };

// The three providers the runtime filter knows; runtimes of today's vendors belong to javaSoft
// (HotSpot builds) or ibm (OpenJ9 builds).
enum class RuntimeVendor { javaSoft, jRockit, ibm };

inline bool kindAccepted(const LaunchContext& context, RuntimeKind kind) {
    return kind == RuntimeKind::developmentKit ? context.acceptJdk : context.acceptJre;
}

inline bool vendorFavored(const LaunchContext& context, RuntimeVendor vendor) {
    switch (vendor) {
    case RuntimeVendor::javaSoft:
        return context.favorJavaSoft;
    case RuntimeVendor::jRockit:
        return context.favorJRockit;
    case RuntimeVendor::ibm:
        return context.favorIbm;
    }
    return false;
}

inline bool vendorAllowed(const LaunchContext& context, RuntimeVendor vendor) {
    switch (vendor) {
    case RuntimeVendor::javaSoft:
        return context.allowJavaSoft;
    case RuntimeVendor::jRockit:
        return context.allowJRockit;
    case RuntimeVendor::ibm:
        return context.allowIbm;
    }
    return false;
}

// Whether runtimes of this kind and vendor are looked for at all.
inline bool isSearched(const LaunchContext& context, RuntimeKind kind, RuntimeVendor vendor) {
    return (context.favorKind || kindAccepted(context, kind)) &&
           (vendorAllowed(context, vendor) || vendorFavored(context, vendor));
}

// Why runtimes of this kind and vendor are not looked for (for the decision trace); empty when they are.
inline const char16_t* notSearchedReason(const LaunchContext& context, RuntimeKind kind, RuntimeVendor vendor) {
    if (!context.favorKind && !kindAccepted(context, kind))
        return kind == RuntimeKind::developmentKit ? u"JDK not accepted (JVM Source)"
                                                   : u"JRE not accepted (JVM Source)";
    if (!vendorAllowed(context, vendor) && !vendorFavored(context, vendor))
        return vendor == RuntimeVendor::ibm       ? u"vendor IBM not allowed (VM Provider)"
               : vendor == RuntimeVendor::jRockit ? u"vendor JRockit not allowed (VM Provider)"
                                                  : u"vendor JavaSoft not allowed (VM Provider)";
    return u"";
}

// A found runtime of this kind and vendor ranks first when a kind is favoured.
inline bool isPreferred(const LaunchContext& context, RuntimeKind kind, RuntimeVendor vendor) {
    return kindAccepted(context, kind) && vendorFavored(context, vendor);
}

} // namespace vesk
