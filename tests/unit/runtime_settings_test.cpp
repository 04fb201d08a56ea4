/*
 * Checks applyRuntimeSettings, which sets the kind flags of a RuntimeFilter from a JVM Source text
 * and its vendor flags from a VM Provider text. The helpers copy those flags into fixed arrays, so
 * each case compares in one step.
 */
#include "config/runtime_settings.h"
#include "shared/launch_context.h"

#include <gtest/gtest.h>

#include <array>

namespace vesk {
namespace {

using KindFlags = std::array<bool, 3>;   // acceptJdk, acceptJre, favorKind
using VendorFlags = std::array<bool, 6>; // allow/favor JRockit, allow/favor JavaSoft, allow/favor IBM

KindFlags kindFlags(const RuntimeFilter& c) { return {c.acceptJdk, c.acceptJre, c.favorKind}; }
VendorFlags vendorFlags(const RuntimeFilter& c) {
    return {c.allowJRockit, c.favorJRockit, c.allowJavaSoft, c.favorJavaSoft, c.allowIbm, c.favorIbm};
}

TEST(RuntimeFilterTest, JvmSourceIsComparedExactly) {
    struct Case {
        const char16_t* value;
        KindFlags flags;
    };
    // Only these exact spellings are known. JRE and the lower-case favor_jre clear all three kind
    // flags, and an empty text accepts both kinds and sets favorKind.
    const Case cases[] = {
        {u"", {true, true, true}},
        {u"favor_JRE", {false, true, true}},
        {u"favor_JDK", {true, false, true}},
        {u"only_JRE", {false, true, false}},
        {u"only_JDK", {true, false, false}},
        {u"JRE", {false, false, false}},
        {u"favor_jre", {false, false, false}},
    };
    for (const Case& c : cases) {
        RuntimeFilter filter;
        applyRuntimeSettings(filter, c.value, u"");
        EXPECT_EQ(kindFlags(filter), c.flags) << toUtf8(c.value);
        // The empty VM Provider leaves JavaSoft as the only vendor allowed and favoured, whatever
        // the JVM Source.
        EXPECT_EQ(vendorFlags(filter), (VendorFlags{false, false, true, true, false, false}));
    }
}

TEST(RuntimeFilterTest, VmProviderSelectsARowWithoutRegardToCase) {
    const VendorFlags javaSoftOnly{false, false, true, true, false, false};
    struct Case {
        const char16_t* value;
        VendorFlags flags;
    };
    // Case is ignored but blanks are not, so " any" falls back to the JavaSoft-only row like the
    // empty text. Each favor_ row allows all three vendors and favours only the named one, and any
    // favours none.
    const Case cases[] = {
        {u"", javaSoftOnly},
        {u"sun", javaSoftOnly},
        {u"jrockit", {true, true, false, false, false, false}},
        {u"IBM", {false, false, false, false, true, true}},
        {u"favor_sun", {true, false, true, true, true, false}},
        {u"Favor_JRockit", {true, true, true, false, true, false}},
        {u"favor_ibm", {true, false, true, false, true, true}},
        {u"ANY", {true, false, true, false, true, false}},
        {u" any", javaSoftOnly},
    };
    for (const Case& c : cases) {
        RuntimeFilter filter;
        applyRuntimeSettings(filter, u"", c.value);
        EXPECT_EQ(vendorFlags(filter), c.flags) << toUtf8(c.value);
    }
}

} // namespace
} // namespace vesk
