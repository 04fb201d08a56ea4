// Each value by its kind, as the settings table gives it: choices, flags, versions, version lists
// and the VM's options. A setting of a new kind is checked here.
#include "config/settings_model.h"
#include "config/settings_table.h"
#include "config/split_text.h"
#include "core/java_version.h"
#include "pack/check_session.h"
#include "pack/settings_block.h"
#include "pack/vm_option_check.h"
#include "platform/locale.h"

namespace vesk::pack {

namespace {

// Joins the choices in table order, each passed through quoted, with ", " between them. A setting
// with no choices gives an empty text.
std::string choicesText(const SettingDefinition& setting) {
    std::string text;
    for (const char16_t* choice : setting.choices)
        text += (text.empty() ? "" : ", ") + quoted(choice);
    return text;
}

// Three outcomes, tried in order: an accepted value passes silently; a value that matches a choice
// except in case is an error; any other value is a warning, or an error for JVM Source.
void checkChoice(CheckSession& session, const SettingDefinition& setting, const CheckSession::Value& found) {
    const WideString& text = found.text;
    if (isAcceptedChoice(setting, text))
        return;
    const char16_t* sameButCase = nullptr;
    // When more than one choice matches without regard to case, the last one found is the one
    // suggested.
    for (const char16_t* choice : setting.choices)
        if (platform::compareNoCase(text, choice) == 0)
            sameButCase = choice;
    if (sameButCase) {
        session.addAt(Severity::error, setting, found.origin,
                      quoted(text) + " is compared case-sensitively: the launcher reads it as if the key were empty",
                      "write " + quoted(sameButCase));
        return;
    }
    // "JVM Source" with another text accepts neither kind of runtime: nothing can be found.
    const bool fatal = WideView(setting.key) == key::jvmSource;
    // A single-choice setting written with an "off" word is not reported, because the launcher's
    // reading of it as empty is what that word means.
    if (!fatal && setting.choices.size() == 1 && meansOff(text))
        return;
    session.addAt(fatal ? Severity::error : Severity::warning, setting, found.origin,
                  quoted(text) + " is not a value the launcher knows" +
                      (fatal ? ": it then accepts neither JREs nor JDKs, and finds no runtime"
                             : ": it reads it as if the key were empty"),
                  "write one of " + choicesText(setting) + ", or remove the key");
}

// Only the exact text "any" stands for no bound. For a Maximum Version a bad value admits no
// registered runtime, while for a Minimum Version it only drops the lower bound.
void checkVersionBound(CheckSession& session, const SettingDefinition& setting, const CheckSession::Value& found) {
    const WideString& text = found.text;
    if (text == u"any")
        return;
    const bool maximum = WideView(setting.key) == key::maximumVersion;
    const std::string meaning = maximum ? "it then admits no registered runtime" : "it then sets no lower bound";
    // Catches "Any" or "ANY" before the version test, so the finding names the case and not just
    // "not a version".
    if (platform::compareNoCase(text, u"any") == 0) {
        session.addAt(Severity::error, setting, found.origin,
                      "only \"any\" in lower case means any version: " + meaning, "write any");
        return;
    }
    if (!isVersionBound(text))
        session.addAt(Severity::error, setting, found.origin, quoted(text) + " is not a version: " + meaning,
                      "write a version such as 17 or 1.8, or any");
}

// checkValues calls this only with non-empty values. Text, path and argument kinds are left to
// other rules.
void checkValue(CheckSession& session, const SettingDefinition& setting, const CheckSession::Value& found) {
    const WideString& text = found.text;
    switch (setting.kind) {
    case ValueKind::exactChoice:
    case ValueKind::anyCaseChoice:
        checkChoice(session, setting, found);
        break;
    case ValueKind::flag:
        // Words that plainly try to mean "on", such as True, On, 1 or Y, are errors, since the
        // setting silently stays off. Other unknown words are only warnings.
        if (!isYes(text) && !meansOff(text))
            session.addAt(isOneOfNoCase(text, {u"True", u"On", u"1", u"Y"}) ? Severity::error : Severity::warning,
                          setting, found.origin,
                          "only \"Yes\" (in any case) turns it on: " + quoted(text) + " leaves it off",
                          "write Yes, or remove the key");
        break;
    case ValueKind::versionBound:
        checkVersionBound(session, setting, found);
        break;
    case ValueKind::versionList:
        for (const WideString& pattern : splitText(text, u";")) {
            JavaVersion version;
            // An empty piece, such as the middle of "17;;11", is passed over. Only a non-empty
            // piece that does not parse as a version is reported.
            if (!pattern.empty() && !version.parse(pattern, 0))
                session.addAt(Severity::warning, setting, found.origin,
                              quoted(pattern) + " is not a version: as a pattern it matches every runtime",
                              "write versions such as 17;11;1.8, separated by \";\"");
        }
        break;
    case ValueKind::vmOptions: {
        const bool for32Bit = session.input().launcher == LauncherKind::windows32;
        // The 32-bit-only check applies just to a 32-bit launcher with no Pair Product named.
        const bool only32Bit = for32Bit && session.value(section::application, key::pairProduct).text.empty();
        std::vector<OptionProblem> problems = vmOptionProblems(text, for32Bit, only32Bit);
        // Options the admitted runtimes refuse are checked only when the runtime settings narrow
        // down which runtimes are admitted, and they are added after the general problems.
        if (const std::optional<AdmittedRuntimes> admitted = admittedRuntimes(runtimeField(session)))
            for (OptionProblem& problem : refusedVmOptions(text, *admitted))
                problems.push_back(std::move(problem));
        for (const OptionProblem& problem : problems)
            session.addAt(problem.severity, setting, found.origin, toUtf8(problem.option) + ": " + problem.problem,
                          problem.fix);
        break;
    }
    case ValueKind::text:
    case ValueKind::path:
    case ValueKind::pathList:
    case ValueKind::classPath:
    case ValueKind::arguments:
        break; // checked with what they name, by the launch and file rules
    }
}

// The Upgrade Code keys the built-in block and names the product: the installer's GUID of it is
// meant, and an empty or made-up code is easily another product's. Said only where no other
// finding about the code stands (a block it does not unlock).
void checkUpgradeCode(CheckSession& session) {
    const SettingDefinition& setting = session.definition(section::productInformation, key::upgradeCode);
    const CheckSession::Value code = session.valueOf(setting);
    // A code that comes only from the block, with no INI line, is not reported here.
    const bool written = session.lineOfIniKey(section::productInformation, key::upgradeCode) != 0;
    // Runs before the per-kind checks in checkValues, so hasFindingAt sees only findings made
    // earlier in the session, such as one about a block the code does not unlock.
    if (!written || isGuidText(code.text) || session.hasFindingAt(setting.section, setting.key))
        return;
    // The finding is placed at the INI file, since only a code written there gets this far.
    session.addAt(Severity::warning, setting, SettingOrigin::iniFile,
                  (code.text.empty() ? std::string("the code is empty") : quoted(code.text) + " is not a GUID") +
                      ": it keys the built-in block and stands for the product, and a code of no product's own is "
                      "easily another's",
                  "write the product's own GUID, such as {0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}, here and in "
                  "vesk-pack build --upgrade-code");
}

} // namespace

void checkValues(CheckSession& session) {
    // Goes first, so that its hasFindingAt test is not affected by the per-kind findings made
    // below.
    checkUpgradeCode(session);
    for (const SettingDefinition& setting : settingsTable()) {
        const CheckSession::Value found = session.valueOf(setting);
        if (found.text.empty())
            continue;
        checkValue(session, setting, found);
    }
}

} // namespace vesk::pack
