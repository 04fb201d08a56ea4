/*
 * Turns the "-Dstandin." creation options into a Scenario. readScenario starts from a default
 * Scenario, skips options without the prefix, splits each other one at its first '=' and passes
 * key and value to readSetting, which fills one field per key through readNumber, readHex or
 * readEntryPoints. The first option it cannot read stops the parse, with an error naming that
 * option. Defaults that depend on several options are applied only after every option is read, so
 * the order of the options does not change them.
 */
#include "scenario.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace standin {

namespace {

constexpr std::string_view prefix = "-Dstandin.";

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

template <class Number> bool readNumber(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole value must be the number: "12x" fails because parsing stops before the end, and an
    // empty value fails with an error.
    return error == std::errc() && stop == end;
}

bool readHex(std::string_view text, JavaText& value) {
    // On a failed decode the field keeps its earlier value and false is returned.
    const auto decoded = fromHexUnits(std::string(text));
    if (decoded)
        value = *decoded;
    return decoded.has_value();
}

// There is always at least one part: "a::b" gives "a", "" and "b", and an empty text gives one
// empty part, so parts.front() below always exists.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

bool readEntryPoints(std::string_view text, EntryPoints& result) {
    const std::vector<std::string_view> parts = split(text, ':');
    const std::string_view name = parts.front();
    if (startsWith(name, "0x")) {
        JavaText decoded;
        if (!readHex(name.substr(2), decoded))
            return false;
        result.className = modifiedUtf8(decoded);
    } else {
        result.className = std::string(name);
    }
    // A name alone, "app/Main", is refused; "app/Main:" passes, because the empty part is skipped,
    // and then the class has no entry points at all.
    if (result.className.empty() || parts.size() == 1)
        return false;
    // main is true by default in EntryPoints and is cleared here, so only the listed methods
    // exist: "app/Main:secondaryMain" gives secondaryMain without main.
    result.main = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (parts[i] == "main")
            result.main = true;
        else if (parts[i] == "secondaryMain")
            result.secondaryMainVoid = true;
        else if (parts[i] == "secondaryMainInt")
            result.secondaryMainInt = true;
        else if (!parts[i].empty())
            return false;
    }
    return true;
}

bool readSetting(std::string_view key, std::string_view value, Scenario& scenario) {
    if (key == "scenario") {
        scenario.hosting = true;
        if (value == "returns")
            scenario.mainAction = MainAction::returns;
        else if (value == "throws")
            scenario.mainAction = MainAction::throws;
        else if (value == "exits")
            scenario.mainAction = MainAction::exits;
        else
            return false;
        return true;
    }
    if (key == "create")
        return readNumber(value, scenario.creationResult);
    if (key == "methods") {
        EntryPoints entryPoints;
        if (!readEntryPoints(value, entryPoints))
            return false;
        scenario.entryPoints.push_back(std::move(entryPoints));
        return true;
    }
    if (key == "exit")
        return readNumber(value, scenario.exitCode);
    if (key == "trace")
        return readHex(value, scenario.trace);
    if (key == "out")
        return readHex(value, scenario.printedOut);
    if (key == "err")
        return readHex(value, scenario.printedErr);
    if (key == "vmErr")
        return readHex(value, scenario.vmError);
    if (key == "linger")
        return readNumber(value, scenario.lingerMilliseconds);
    // An empty path is refused, since the empty text is how the Scenario says the setting was not
    // given.
    if (key == "exitWhenFile")
        return readHex(value, scenario.exitWhenFile) && !scenario.exitWhenFile.empty();
    if (key == "secondary") {
        // The flag is assigned on every "secondary", so a later "secondary=5" undoes an earlier
        // "secondary=code"; any other value must be a whole jint.
        scenario.secondaryFromArgument = value == "code";
        return scenario.secondaryFromArgument || readNumber(value, scenario.secondaryResult);
    }
    if (key == "secondaryHold")
        return readHex(value, scenario.secondaryHold) && !scenario.secondaryHold.empty();
    if (key == "createDelay")
        return readNumber(value, scenario.createDelayMilliseconds);
    if (key == "createWhenFile")
        return readHex(value, scenario.createWhenFile) && !scenario.createWhenFile.empty();
    if (key == "returnWhenFile")
        return readHex(value, scenario.returnWhenFile) && !scenario.returnWhenFile.empty();
    return false;
}

} // namespace

bool readScenario(const JavaVMInitArgs& arguments, Scenario& scenario, std::wstring& error) {
    scenario = Scenario{};
    bool creationGiven = false;
    for (jint i = 0; i < arguments.nOptions; ++i) {
        const char* text = arguments.options[i].optionString;
        if (!text || !startsWith(text, prefix))
            continue;
        const std::string_view setting = std::string_view(text).substr(prefix.size());
        const std::size_t equals = setting.find('=');
        const std::string_view key = setting.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : setting.substr(equals + 1);
        // A prefixed option without '=' is an error like an unknown key or an unreadable value.
        if (equals == std::string_view::npos || !readSetting(key, value, scenario)) {
            error = L"cannot read the stand-in option " + fromAnsi(text);
            return false;
        }
        // Tracked so that an explicit "create" wins over the scenario's default whatever the
        // order: "create=-1" before or after "scenario=returns" keeps -1.
        creationGiven = creationGiven || key == "create";
    }
    if (scenario.hosting && !creationGiven)
        scenario.creationResult = JNI_OK;
    // "throws" without a "trace" still gets a printStackTrace text, so the thrown exception always
    // has one.
    if (scenario.mainAction == MainAction::throws && scenario.trace.empty())
        scenario.trace = u"java.lang.RuntimeException: thrown by the stand-in's main\n\tat app.Main.main(Main.java)\n";
    return true;
}

// The first scripted entry of a name wins when a class is listed twice; an unlisted class gets
// only its name, so the member defaults leave main alone.
EntryPoints Scenario::entryPointsOf(const std::string& className) const {
    for (const EntryPoints& scripted : entryPoints)
        if (scripted.className == className)
            return scripted;
    return EntryPoints{className};
}

} // namespace standin
