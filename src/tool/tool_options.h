// The options of a tool command: "--name value" or "--name=value", flags ("--name" alone),
// "--help", and positional arguments.
#pragma once

#include "tool/tool_commands.h"

#include <map>
#include <set>
#include <string>

namespace vesk::tool {

struct CommandOptions {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool help = false;

    bool has(const std::string& name) const { return values.count(name) != 0 || flags.count(name) != 0; }
    const std::string& value(const std::string& name) const { return values.at(name); }
};

// False with a message on an unknown option, a missing value, a value given to a flag or an
// option given twice. `flags` are the known options that take no value.
inline bool parseCommandOptions(const ToolArguments& arguments, const std::set<std::string>& known,
                                CommandOptions& options, std::string& error, const std::set<std::string>& flags = {}) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0 || argument == "--") {
            options.positional.push_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (flags.count(name) != 0) {
            if (equals != std::string::npos) {
                error = "option --" + name + " takes no value";
                return false;
            }
            if (!options.flags.insert(name).second) {
                error = "option --" + name + " is given twice";
                return false;
            }
            continue;
        }
        if (known.count(name) == 0) {
            error = "unknown option --" + name;
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            error = "option --" + name + " needs a value";
            return false;
        }
        if (!options.values.emplace(name, value).second) {
            error = "option --" + name + " is given twice";
            return false;
        }
    }
    return true;
}

} // namespace vesk::tool
