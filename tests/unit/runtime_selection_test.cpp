/*
 * Checks how rankCandidates orders a candidate list in place under a RuntimeFilter, and how
 * selectRuntime then chooses one and fills in its version and home folder. The candidate helper
 * defaults to a non-server VM with preferred set. homesOf turns a list into its home folders, so a
 * whole order compares as one StringList.
 */
#include "runtime/runtime_selection.h"
#include "shared/launch_context.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

RuntimeCandidate candidate(const char16_t* version, const char16_t* home, bool server = false, bool preferred = true) {
    return RuntimeCandidate{JavaVersion(version), home, server, preferred};
}

StringList homesOf(const CandidateList& list) {
    StringList homes;
    for (const RuntimeCandidate& c : list)
        homes.push_back(c.homeFolder);
    return homes;
}

TEST(RuntimeSelectionTest, RanksByPreferenceThenServerVmThenVersionAndKeepsTheFoundOrderOfEquals) {
    const CandidateList found = {
        candidate(u"1.6", u"jdk16", false, false),     candidate(u"1.5.0_12", u"jre15", false, true),
        candidate(u"1.6.0_22", u"jre16", false, true), candidate(u"1.6.0_22", u"jre16b", true, true),
        candidate(u"1.4", u"jre14s", true, true),
    };
    struct Case {
        bool favorKind;
        VmType vmType;
        StringList order;
    };
    // Traced: with favorKind, the preferred candidates come first and jdk16 is last, then higher
    // versions lead, and the equal 1.6.0_22 pair stays in found order. Without favorKind, jdk16 at
    // 1.6 sits below 1.6.0_22 but above 1.5. favorServer moves the server VMs jre16b and jre14s to
    // the front, while server ranks exactly as any does.
    const Case cases[] = {
        {true, VmType::any, {u"jre16", u"jre16b", u"jre15", u"jre14s", u"jdk16"}},
        {false, VmType::any, {u"jre16", u"jre16b", u"jdk16", u"jre15", u"jre14s"}},
        {true, VmType::favorServer, {u"jre16b", u"jre14s", u"jre16", u"jre15", u"jdk16"}},
        {false, VmType::favorServer, {u"jre16b", u"jre14s", u"jre16", u"jdk16", u"jre15"}},
        {true, VmType::server, {u"jre16", u"jre16b", u"jre15", u"jre14s", u"jdk16"}},
    };
    for (const Case& c : cases) {
        RuntimeFilter filter;
        filter.favorKind = c.favorKind;
        filter.vmType = c.vmType;
        // Each case ranks its own copy of found, because the list is reordered in place.
        CandidateList list = found;
        rankCandidates(filter, list);
        EXPECT_EQ(homesOf(list), c.order) << c.favorKind << " " << static_cast<int>(c.vmType);
    }
}

TEST(RuntimeSelectionTest, PreferredVersionsChooseAmongTheRankedCandidates) {
    const CandidateList found = {candidate(u"1.5.0_12", u"jre15"), candidate(u"1.6.0_22", u"jre16")};
    struct Case {
        StringList preferred;
        const char16_t* chosen;
    };
    // Entries are tried in order: 1.7 then 1.5 gives jre15. No match at all, as with 1.4, falls
    // back to the top-ranked jre16. An empty entry reached before any match, as in "", 1.5 or 1.7,
    // "", 1.5, also gives jre16.
    const Case cases[] = {
        {{}, u"jre16"},
        {{u"1.5"}, u"jre15"},
        {{u"1.7", u"1.5"}, u"jre15"},
        {{u"1.4"}, u"jre16"},
        {{u"1.0"}, u"jre16"},
        {{u"1.5", u"", u"1.6"}, u"jre15"},
        {{u"", u"1.5"}, u"jre16"},
        {{u"1.7", u"", u"1.5"}, u"jre16"},
        {{u"jre1.5.0_12"}, u"jre15"},
        {{u"1.6.0_21"}, u"jre16"},
    };
    for (const Case& c : cases) {
        RuntimeFilter filter;
        filter.preferredVersions = c.preferred;
        CandidateList list = found;
        JavaVersion version;
        WideString home;
        ASSERT_TRUE(selectRuntime(filter, list, version, home));
        EXPECT_EQ(home, c.chosen) << (c.preferred.empty() ? "" : toUtf8(c.preferred.front()));
    }
    CandidateList empty;
    JavaVersion version;
    WideString home;
    // An empty list yields false; the version and home are not checked then.
    EXPECT_FALSE(selectRuntime(RuntimeFilter{}, empty, version, home));
}

TEST(RuntimeSelectionTest, SelectionGivesTheWholeVersionRecord) {
    CandidateList list = {candidate(u"1.6.0_22-b04", u"a")};
    JavaVersion version;
    WideString home;
    ASSERT_TRUE(selectRuntime(RuntimeFilter{}, list, version, home));
    EXPECT_EQ(version.numbers, (std::array<std::int32_t, 4>{1, 6, 0, 22}));
    // count is 5 while numbers keeps only the four parts 1, 6, 0 and 22.
    EXPECT_EQ(version.count, 5);
}

} // namespace
} // namespace vesk
