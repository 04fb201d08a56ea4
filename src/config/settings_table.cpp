/*
 * Holds every declared setting's row in one table, the lookups over it and the parsers of the
 * value kinds. Each lookup walks the table in declaration order and stops at the first row whose
 * names match, either exactly or without regard to ASCII case. sourceOfSection returns the source
 * of the first row in that section, and store for a section no row names.
 */
#include "config/settings_table.h"

#include "config/split_text.h"
#include "platform/locale.h"

#include <algorithm>

namespace vesk {

namespace {

// Its order is the order settingsTable returns and the order every lookup searches.
constexpr SettingDefinition table[] = {
    setting::productName.row,
    setting::productCode.row,
    setting::upgradeCode.row,

    setting::minimumVersion.row,
    setting::maximumVersion.row,
    setting::preferredVersions.row,
    setting::jrePath.row,
    setting::jvmType.row,
    setting::jvmSource.row,
    setting::vmProvider.row,
    setting::modernRuntimeSearch.row,
    setting::useJavaHome.row,
    setting::mainClass.row,
    setting::systemPath.row,
    setting::libraryPath.row,
    setting::virtualMachineParameters.row,
    setting::downloadPage.row,
    setting::classDataSharing.row,

    setting::applicationType.row,
    setting::singleInstance.row,
    setting::failureCheck.row,
    setting::overrideWorkingDir.row,
    setting::pairProduct.row,
    setting::pairReturnCode.row,
    setting::embeddedJar.row,
    setting::outputFile.row,
    setting::errorFile.row,
    setting::cmd.row,

    setting::classPath.row,

    setting::splashScreen.row,
    setting::splashScreenShadow.row,
    setting::preferNativeSplashScreen.row,
};

// Calls `same` with the row's name first and the asked name second.
const SettingDefinition* findIn(WideView section, WideView key, bool (*same)(WideView, WideView)) {
    for (const SettingDefinition& setting : table)
        if (same(setting.section, section) && same(setting.key, key))
            return &setting;
    return nullptr;
}

bool exactly(WideView a, WideView b) { return a == b; }

} // namespace

WideString textValue(const WideString& text) { return text; }

StringList listValue(const WideString& text) { return splitText(text, u";"); }

// "any" leaves all four numbers 0 with count 4, which isAny reads as no bound; "1.8" reads
// 1,8,0,0; text without a digit leaves all zeros and count 0.
JavaVersion lowerVersionBound(const WideString& text) {
    JavaVersion bound;
    if (text == u"any")
        bound.count = 4;
    else
        bound.parse(text, 0);
    return bound;
}

// "17" reads as 17,65535,65535,65535, so every 17.x compares at or below it; text without a digit
// leaves all zeros.
JavaVersion upperVersionBound(const WideString& text) {
    JavaVersion bound;
    if (text == u"any") {
        bound.numbers = {noUpperBound, noUpperBound, noUpperBound, noUpperBound};
        bound.count = 4;
    } else {
        bound.parse(text, noUpperBound);
    }
    return bound;
}

// Parses a scratch version with fill 0; the fill never changes whether the text parses.
bool isVersionBound(const WideString& text) { return text == u"any" || JavaVersion().parse(text, 0); }

std::span<const SettingDefinition> settingsTable() { return table; }

const SettingDefinition* findSetting(WideView section, WideView key) { return findIn(section, key, exactly); }

const SettingDefinition* findSettingNoCase(WideView section, WideView key) {
    return findIn(section, key, equalsAsciiNoCase);
}

bool isKnownSection(WideView section) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const SettingDefinition& setting) { return setting.section == section; });
}

bool isKnownSectionNoCase(WideView section) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const SettingDefinition& setting) { return equalsAsciiNoCase(setting.section, section); });
}

SettingSource sourceOfSection(WideView section) {
    for (const SettingDefinition& setting : table)
        if (equalsAsciiNoCase(setting.section, section))
            return setting.source;
    return SettingSource::store;
}

// Only anyCaseChoice compares through the platform's case-insensitive comparison; the other kinds
// compare exactly, so "Server" is not a jvmType choice. A row without choices accepts nothing.
bool isAcceptedChoice(const SettingDefinition& setting, const WideString& value) {
    return std::any_of(setting.choices.begin(), setting.choices.end(), [&](const char16_t* choice) {
        return setting.kind == ValueKind::anyCaseChoice ? platform::compareNoCase(value, choice) == 0 : value == choice;
    });
}

} // namespace vesk
