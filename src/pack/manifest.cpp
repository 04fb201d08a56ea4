/*
 * Edits an application manifest's XML text: its assembly identity, description, DPI awareness and
 * requested execution level. Each change function scans the text into tags, finds the element it
 * needs and edits the string in place. When an element is missing it inserts new lines before a
 * matching close tag. applyManifestChanges checks the new texts for characters XML cannot carry,
 * works on a copy, runs the changes in a fixed order and rescans the result, so the caller's
 * manifest changes only when every step succeeds. changeManifestResource applies this to the
 * manifest resources of a resource tree, and the parse functions turn option text into enum
 * values.
 */
#include "pack/manifest.h"
#include "pack/failure.h"
#include "pack/xml_tags.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace vesk::pack {

namespace {

using xml::kNone;
using xml::Tag;

constexpr char kWindowsSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr char kWindowsSettings2016[] = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr char kAssemblyV3[] = "urn:schemas-microsoft-com:asm.v3";

// The manifest's tags: well-formed enough to edit, with a single <assembly> root.
bool scanManifest(const std::string& manifest, std::vector<Tag>& tags, std::string& error) {
    std::string problem;
    if (!xml::scanTags(manifest, tags, problem))
        return fail(error, "damaged manifest (" + problem + ")");
    if (tags.empty() || tags.front().localName != "assembly" || tags.front().kind != Tag::Kind::open)
        return fail(error, "damaged manifest (no <assembly> root element)");
    return true;
}

std::vector<std::string> dpiElements(DpiAwareness awareness) {
    if (awareness == DpiAwareness::system)
        return {std::string("<dpiAware xmlns=\"") + kWindowsSettings2005 + "\">true</dpiAware>"};
    // Windows 10 1703 and later read dpiAwareness; earlier ones the per-monitor fallback.
    return {std::string("<dpiAware xmlns=\"") + kWindowsSettings2005 + "\">true/pm</dpiAware>",
            std::string("<dpiAwareness xmlns=\"") + kWindowsSettings2016 +
                "\">PerMonitorV2, PerMonitor</dpiAwareness>"};
}

bool changeDpiAwareness(std::string& xml, DpiAwareness awareness, std::string& error) {
    std::vector<Tag> tags;
    if (!scanManifest(xml, tags, error))
        return false;
    // Old declarations are removed for every setting, so unaware only removes them and the other
    // settings replace them. The removal shifts positions in the text, so the tags are scanned
    // again before they are used.
    if (xml::removeElements(xml, tags, "dpiAware", "dpiAwareness") && !scanManifest(xml, tags, error))
        return false;
    if (awareness == DpiAwareness::unaware)
        return true;
    std::vector<std::string> elements = dpiElements(awareness);
    // The declarations are placed in this order of preference: inside an open windowsSettings;
    // inside a self-closing windowsSettings opened into a pair; in a new windowsSettings inside an
    // open application; or in a new application with its own namespace just before the root's
    // close tag.
    const std::size_t application = xml::findElement(tags, "application", 0);
    const std::size_t settings = application == kNone ? kNone : xml::findElement(tags, "windowsSettings", application);
    if (settings != kNone && tags[settings].kind == Tag::Kind::open) {
        xml::insertBefore(xml, tags[tags[settings].match], elements);
        return true;
    }
    // wrap indents the lines by two spaces and then surrounds them with the open and close lines;
    // applied twice, it puts the declarations four spaces in.
    const auto wrap = [](const std::string& open, const std::string& close, std::vector<std::string>& lines) {
        for (std::string& line : lines)
            line = "  " + line;
        lines.insert(lines.begin(), open);
        lines.push_back(close);
    };
    if (settings != kNone) { // <windowsSettings/>: the same element, with the declarations in it
        const std::string name = tags[settings].qualifiedName;
        // The self-closing tag becomes an open and close pair of the same qualified name, with its
        // lines indented two spaces past the tag's own indentation.
        const std::string outer = xml::indentationAt(xml, tags[settings].begin);
        std::string text = "<" + name + ">\n";
        for (const std::string& line : elements)
            text += outer + "  " + line + "\n";
        xml.replace(tags[settings].begin, tags[settings].end - tags[settings].begin, text + outer + "</" + name + ">");
        return true;
    }
    if (application != kNone && tags[application].kind == Tag::Kind::open) {
        // The new windowsSettings takes the application element's prefix so that it belongs to the
        // same namespace.
        const std::string prefix = xml::prefixPart(tags[application].qualifiedName);
        wrap("<" + prefix + "windowsSettings>", "</" + prefix + "windowsSettings>", elements);
        xml::insertBefore(xml, tags[tags[application].match], elements);
        return true;
    }
    wrap("<windowsSettings>", "</windowsSettings>", elements);
    wrap(std::string("<application xmlns=\"") + kAssemblyV3 + "\">", "</application>", elements);
    xml::insertBefore(xml, tags[tags.front().match], elements);
    return true;
}

// A value matching none of the cases maps to "asInvoker", as asInvoker itself does.
const char* levelName(ExecutionLevel level) {
    switch (level) {
    case ExecutionLevel::highestAvailable:
        return "highestAvailable";
    case ExecutionLevel::requireAdministrator:
        return "requireAdministrator";
    case ExecutionLevel::asInvoker:
        break;
    }
    return "asInvoker";
}

bool changeExecutionLevel(std::string& xml, ExecutionLevel level, std::string& error) {
    std::vector<Tag> tags;
    if (!scanManifest(xml, tags, error))
        return false;
    // An existing requestedExecutionLevel only has its level attribute set; otherwise a full
    // trustInfo block, with uiAccess set to false, goes before the root's close tag.
    const std::size_t found = xml::findElement(tags, "requestedExecutionLevel", kNone, true);
    if (found != kNone) {
        xml::setAttribute(xml, tags[found], "level", levelName(level));
        return true;
    }
    xml::insertBefore(
        xml, tags[tags.front().match],
        {std::string("<trustInfo xmlns=\"") + kAssemblyV3 + "\">", "  <security>", "    <requestedPrivileges>",
         std::string("      <requestedExecutionLevel level=\"") + levelName(level) + "\" uiAccess=\"false\"/>",
         "    </requestedPrivileges>", "  </security>", "</trustInfo>"});
    return true;
}

bool changeIdentity(std::string& xml, const ManifestChanges& changes, std::string& error) {
    std::vector<Tag> tags;
    if (!scanManifest(xml, tags, error))
        return false;
    const std::size_t identity = xml::findElement(tags, "assemblyIdentity", 0);
    if (identity == kNone)
        return fail(error, "the manifest has no assembly identity of its own");
    if (!changes.identityName.empty())
        xml::setAttribute(xml, tags[identity], "name", changes.identityName);
    if (changes.identityVersion.empty())
        return true;
    // Setting the name edits the text, so the tags are scanned again before the version is set on
    // the tag at the same index.
    if (!scanManifest(xml, tags, error))
        return false;
    xml::setAttribute(xml, tags[identity], "version", changes.identityVersion);
    return true;
}

bool changeDescription(std::string& xml, const WideString& description, std::string& error) {
    std::vector<Tag> tags;
    if (!scanManifest(xml, tags, error))
        return false;
    const std::size_t found = xml::findElement(tags, "description", 0);
    // Without a description element there is nothing to change, and none is added.
    if (found == kNone)
        return true;
    const Tag& tag = tags[found];
    const std::string text = xml::escaped(toUtf8(description));
    // An open element has the content between its tags replaced, while a self-closing one becomes
    // an open and close pair around the escaped text.
    if (tag.kind == Tag::Kind::open)
        xml.replace(tag.end, tags[tag.match].begin - tag.end, text);
    else
        xml.replace(tag.begin, tag.end - tag.begin,
                    "<" + tag.qualifiedName + ">" + text + "</" + tag.qualifiedName + ">");
    return true;
}

} // namespace

bool parseDpiAwareness(const std::string& text, DpiAwareness& awareness) {
    if (text == "none")
        awareness = DpiAwareness::unaware;
    else if (text == "system")
        awareness = DpiAwareness::system;
    else if (text == "per-monitor-v2")
        awareness = DpiAwareness::perMonitorV2;
    else
        return false;
    return true;
}

// Only the exact XML level names that levelName returns are accepted.
bool parseExecutionLevel(const std::string& text, ExecutionLevel& level) {
    for (ExecutionLevel candidate :
         {ExecutionLevel::asInvoker, ExecutionLevel::highestAvailable, ExecutionLevel::requireAdministrator})
        if (text == levelName(candidate)) {
            level = candidate;
            return true;
        }
    return false;
}

// ASCII letters, digits, "-" and "_" are kept, and each run of other characters becomes one ".",
// except at the start or end: "My App 2!" gives "My.App.2".
std::string assemblyIdentityName(const WideString& text) {
    std::string name;
    bool separator = false;
    for (char16_t c : text) {
        const bool allowed =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!allowed) {
            separator = true;
            continue;
        }
        if (separator && !name.empty())
            name.push_back('.');
        separator = false;
        name.push_back(static_cast<char>(c));
    }
    return name;
}

bool checkManifestText(const std::string& what, WideView text, std::string& error) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A high surrogate followed by a low one is a valid pair, and both are skipped. A lone
        // surrogate, a control character other than tab, LF or CR, or U+FFFE or U+FFFF fails with
        // its code, such as "U+0001".
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        const bool paired = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (paired) {
            ++i;
            continue;
        }
        if (control || high || low || c == 0xFFFE || c == 0xFFFF) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return fail(error, what + " holds " + code + (high || low ? " (an unpaired surrogate)" : "") +
                                   ", which XML cannot carry: the manifest would not be well-formed");
        }
    }
    return true;
}

bool applyManifestChanges(std::string& manifest, const ManifestChanges& changes, std::string& error) {
    if (!checkManifestText("the assembly name", fromUtf8(changes.identityName), error) ||
        !checkManifestText("the assembly version", fromUtf8(changes.identityVersion), error) ||
        (changes.description && !checkManifestText("the description", *changes.description, error)))
        return false;
    // Changes go to a copy in this order, and each one rescans the text; the final scan checks
    // that the result is still well formed before the caller's manifest is replaced.
    std::string xml = manifest;
    if (!changeIdentity(xml, changes, error))
        return false;
    if (changes.description && !changeDescription(xml, *changes.description, error))
        return false;
    if (changes.dpiAwareness && !changeDpiAwareness(xml, *changes.dpiAwareness, error))
        return false;
    if (changes.executionLevel && !changeExecutionLevel(xml, *changes.executionLevel, error))
        return false;
    std::vector<Tag> tags;
    if (!scanManifest(xml, tags, error))
        return false;
    manifest = std::move(xml);
    return true;
}

bool changeManifestResource(ResourceTree& tree, const ManifestChanges& changes, std::string& error) {
    const ResourceName manifestType{resource_type::manifest, {}};
    const ResourceName first{1, {}};
    bool found = false;
    // Every manifest resource named 1 is edited, whatever its language; the call fails when there
    // is none.
    for (Resource& resource : tree.resources) {
        if (resource.type != manifestType || resource.name != first)
            continue;
        std::string text(resource.data.begin(), resource.data.end());
        if (!applyManifestChanges(text, changes, error))
            return false;
        resource.data.assign(text.begin(), text.end());
        found = true;
    }
    return found || fail(error, "the launcher has no application manifest");
}

} // namespace vesk::pack
