#include "pack/manifest.h"
#include "pack/failure.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace vesk::pack {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr char kWindowsSettings2005[] = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr char kWindowsSettings2016[] = "http://schemas.microsoft.com/SMI/2016/WindowsSettings";
constexpr char kAssemblyV3[] = "urn:schemas-microsoft-com:asm.v3";

// One tag of the text, as far as editing needs it: where it lies, its name and its place in the tree.
struct Tag {
    enum class Kind { open, close, empty } kind;
    std::string qualifiedName; // with its prefix, as written
    std::string localName;
    std::size_t begin = 0, end = 0; // the tag's text, [begin, end)
    int depth = 0;                  // the root element's tags are at 0
    std::size_t match = kNone;      // an open tag's close tag
    std::size_t parent = kNone;     // the open tag of the enclosing element
    struct Attribute {
        std::string name;
        std::size_t valueBegin, valueEnd; // the value between its quotes
    };
    std::vector<Attribute> attributes;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameChar(char c) {
    return !isBlank(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '?' && c != '!';
}

std::string localPart(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string prefixPart(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

std::size_t skipBlanks(const std::string& xml, std::size_t at) {
    while (at < xml.size() && isBlank(xml[at]))
        ++at;
    return at;
}

// The name, the attributes (name="value" or name='value', each after a blank) and the end of a tag
// whose name begins at `at`; false for anything else. Leaves `at` on the tag's ">".
bool readTagBody(const std::string& xml, std::size_t& at, bool closing, Tag& tag) {
    const auto readName = [&](std::string& name) {
        const std::size_t start = at;
        while (at < xml.size() && isNameChar(xml[at]))
            ++at;
        name = xml.substr(start, at - start);
        return !name.empty();
    };
    if (!readName(tag.qualifiedName))
        return false;
    for (;;) {
        const std::size_t afterBlanks = skipBlanks(xml, at);
        if (afterBlanks >= xml.size())
            return false;
        if (xml[afterBlanks] == '>' || (!closing && xml.compare(afterBlanks, 2, "/>") == 0)) {
            at = xml[afterBlanks] == '>' ? afterBlanks : afterBlanks + 1;
            tag.end = at + 1;
            tag.kind = closing ? Tag::Kind::close : xml[at - 1] == '/' ? Tag::Kind::empty : Tag::Kind::open;
            return true;
        }
        if (closing || afterBlanks == at)
            return false;
        at = afterBlanks;
        Tag::Attribute attribute;
        if (!readName(attribute.name))
            return false;
        at = skipBlanks(xml, at);
        if (at >= xml.size() || xml[at] != '=')
            return false;
        at = skipBlanks(xml, at + 1);
        if (at >= xml.size() || (xml[at] != '"' && xml[at] != '\''))
            return false;
        const std::size_t close = xml.find(xml[at], at + 1);
        // Only the value is searched for "<": a search to the next one of the text would read on
        // past the tag for every attribute of a manifest that has none.
        if (close == std::string::npos ||
            std::string_view(xml).substr(at + 1, close - at - 1).find('<') != std::string_view::npos)
            return false;
        attribute.valueBegin = at + 1;
        attribute.valueEnd = close;
        tag.attributes.push_back(std::move(attribute));
        at = close + 1;
    }
}

// The element tags of the text (comments, processing instructions, CDATA and declarations are
// passed over); false when a tag is not closed, the elements do not nest, or there is no single
// <assembly> root.
bool scanTags(const std::string& xml, std::vector<Tag>& tags, std::string& error) {
    tags.clear();
    std::vector<std::size_t> open;
    std::size_t roots = 0;
    std::size_t position = 0;
    const auto skipTo = [&](std::size_t from, const char* terminator) {
        const std::size_t found = xml.find(terminator, from);
        if (found == std::string::npos)
            return false;
        position = found + std::char_traits<char>::length(terminator);
        return true;
    };
    while ((position = xml.find('<', position)) != std::string::npos) {
        const std::size_t begin = position;
        if (xml.compare(begin, 4, "<!--") == 0        ? !skipTo(begin + 4, "-->")
            : xml.compare(begin, 9, "<![CDATA[") == 0 ? !skipTo(begin + 9, "]]>")
            : xml.compare(begin, 2, "<?") == 0        ? !skipTo(begin + 2, "?>")
            : xml.compare(begin, 2, "<!") == 0        ? !skipTo(begin + 2, ">")
                                                      : false)
            return fail(error, "damaged manifest (a comment or declaration has no end)");
        if (position != begin)
            continue;
        Tag tag;
        tag.begin = begin;
        const bool closing = xml.compare(begin, 2, "</") == 0;
        std::size_t at = begin + (closing ? 2 : 1);
        if (!readTagBody(xml, at, closing, tag))
            return fail(error, "damaged manifest (a tag at byte " + std::to_string(begin) +
                                   " has no name, a malformed attribute or no end)");
        tag.localName = localPart(tag.qualifiedName);
        tag.parent = open.empty() ? kNone : open.back();
        tag.depth = static_cast<int>(open.size());
        if (closing) {
            if (open.empty() || tags[open.back()].qualifiedName != tag.qualifiedName)
                return fail(error, "damaged manifest (</" + tag.qualifiedName + "> closes no open element)");
            tag.depth -= 1;
            tag.parent = tags[open.back()].parent;
            tags[open.back()].match = tags.size();
            open.pop_back();
        } else {
            if (open.empty() && ++roots > 1)
                return fail(error, "damaged manifest (more than one root element)");
            if (tag.kind == Tag::Kind::open)
                open.push_back(tags.size());
        }
        tags.push_back(std::move(tag));
        position = at + 1;
    }
    if (!open.empty())
        return fail(error, "damaged manifest (<" + tags[open.back()].qualifiedName + "> is never closed)");
    if (tags.empty() || tags.front().localName != "assembly" || tags.front().kind != Tag::Kind::open)
        return fail(error, "damaged manifest (no <assembly> root element)");
    return true;
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The first tag named `localName` (open or empty) whose parent is `parent`, or any one when
// `parent` is kNone and `anywhere` is set.
std::size_t findElement(const std::vector<Tag>& tags, const std::string& localName, std::size_t parent,
                        bool anywhere = false) {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].kind != Tag::Kind::close && tags[i].localName == localName &&
            (anywhere || tags[i].parent == parent))
            return i;
    return kNone;
}

// Sets an attribute in the tag's text, replacing its value or adding it before the tag's end.
void setAttribute(std::string& xml, const Tag& tag, const std::string& name, const std::string& value) {
    for (const Tag::Attribute& attribute : tag.attributes)
        if (attribute.name == name) {
            xml.replace(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin, escaped(value));
            return;
        }
    const std::size_t stop = tag.end - (tag.kind == Tag::Kind::empty ? 2 : 1);
    xml.insert(stop, " " + name + "=\"" + escaped(value) + "\"");
}

// The blanks that begin the line the text at `position` is on.
std::string indentationAt(const std::string& xml, std::size_t position) {
    std::size_t start = position;
    while (start > 0 && (xml[start - 1] == ' ' || xml[start - 1] == '\t'))
        --start;
    return xml.substr(start, position - start);
}

// The line end of the line before `lineStart` ("\r\n", "\r" or "\n"), or else the text's first one:
// lines put into the text end as its own do.
std::string lineEndBefore(const std::string& xml, std::size_t lineStart) {
    if (lineStart > 0 && xml[lineStart - 1] == '\r')
        return "\r";
    if (lineStart > 0 && xml[lineStart - 1] == '\n')
        return lineStart > 1 && xml[lineStart - 2] == '\r' ? "\r\n" : "\n";
    const std::size_t first = xml.find_first_of("\r\n");
    if (first == std::string::npos || xml[first] == '\n')
        return "\n";
    return xml.compare(first, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// Puts `lines` (already indented relative to each other) inside the element whose close tag is
// `close`, one level deeper than that tag, each on a line of its own that ends as the text's
// lines do. A close tag that follows other text on its line gets a line end first: each line
// then begins with a line end, as removeElements takes it away with the element, so that
// removing and putting them again gives the same text.
void insertBefore(std::string& xml, const Tag& close, const std::vector<std::string>& lines) {
    std::string outer = indentationAt(xml, close.begin);
    const std::size_t lineStart = close.begin - outer.size();
    const std::string lineEnd = lineEndBefore(xml, lineStart);
    std::string text;
    if (lineStart > 0 && xml[lineStart - 1] != '\n' && xml[lineStart - 1] != '\r') {
        text = lineEnd;
        outer.clear();
    }
    for (const std::string& line : lines)
        text += "  " + line + lineEnd + outer;
    xml.insert(close.begin, text);
}

// Removes every element named `localName` or `otherName` (with what it holds), each with the
// blanks and line end before it, in one pass: the text is copied once, however many there are.
// False when there is none.
bool removeElements(std::string& xml, const std::vector<Tag>& tags, const std::string& localName,
                    const std::string& otherName) {
    std::string kept;
    std::size_t copied = 0;
    bool removed = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& tag = tags[i];
        if (tag.kind == Tag::Kind::close || (tag.localName != localName && tag.localName != otherName))
            continue;
        kept.append(xml, copied, tag.begin - copied);
        // What stands before it now: the text kept so far, as if the earlier ones were gone.
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t'))
            kept.pop_back();
        if (!kept.empty() && kept.back() == '\n')
            kept.pop_back();
        if (!kept.empty() && kept.back() == '\r')
            kept.pop_back();
        copied = tag.kind == Tag::Kind::open ? tags[tag.match].end : tag.end;
        if (tag.kind == Tag::Kind::open)
            i = tag.match; // what it holds goes with it
        removed = true;
    }
    if (!removed)
        return false;
    kept.append(xml, copied);
    xml = std::move(kept);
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
    if (!scanTags(xml, tags, error))
        return false;
    if (removeElements(xml, tags, "dpiAware", "dpiAwareness") && !scanTags(xml, tags, error))
        return false;
    if (awareness == DpiAwareness::unaware)
        return true;
    std::vector<std::string> elements = dpiElements(awareness);
    const std::size_t application = findElement(tags, "application", 0);
    const std::size_t settings = application == kNone ? kNone : findElement(tags, "windowsSettings", application);
    if (settings != kNone && tags[settings].kind == Tag::Kind::open) {
        insertBefore(xml, tags[tags[settings].match], elements);
        return true;
    }
    const auto wrap = [](const std::string& open, const std::string& close, std::vector<std::string>& lines) {
        for (std::string& line : lines)
            line = "  " + line;
        lines.insert(lines.begin(), open);
        lines.push_back(close);
    };
    if (settings != kNone) { // <windowsSettings/>: the same element, with the declarations in it
        const std::string name = tags[settings].qualifiedName;
        const std::string outer = indentationAt(xml, tags[settings].begin);
        std::string text = "<" + name + ">\n";
        for (const std::string& line : elements)
            text += outer + "  " + line + "\n";
        xml.replace(tags[settings].begin, tags[settings].end - tags[settings].begin, text + outer + "</" + name + ">");
        return true;
    }
    if (application != kNone && tags[application].kind == Tag::Kind::open) {
        const std::string prefix = prefixPart(tags[application].qualifiedName);
        wrap("<" + prefix + "windowsSettings>", "</" + prefix + "windowsSettings>", elements);
        insertBefore(xml, tags[tags[application].match], elements);
        return true;
    }
    wrap("<windowsSettings>", "</windowsSettings>", elements);
    wrap(std::string("<application xmlns=\"") + kAssemblyV3 + "\">", "</application>", elements);
    insertBefore(xml, tags[tags.front().match], elements);
    return true;
}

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
    if (!scanTags(xml, tags, error))
        return false;
    const std::size_t found = findElement(tags, "requestedExecutionLevel", kNone, true);
    if (found != kNone) {
        setAttribute(xml, tags[found], "level", levelName(level));
        return true;
    }
    insertBefore(xml, tags[tags.front().match],
                 {std::string("<trustInfo xmlns=\"") + kAssemblyV3 + "\">", "  <security>", "    <requestedPrivileges>",
                  std::string("      <requestedExecutionLevel level=\"") + levelName(level) + "\" uiAccess=\"false\"/>",
                  "    </requestedPrivileges>", "  </security>", "</trustInfo>"});
    return true;
}

bool changeIdentity(std::string& xml, const ManifestChanges& changes, std::string& error) {
    std::vector<Tag> tags;
    if (!scanTags(xml, tags, error))
        return false;
    const std::size_t identity = findElement(tags, "assemblyIdentity", 0);
    if (identity == kNone)
        return fail(error, "the manifest has no assembly identity of its own");
    if (!changes.identityName.empty())
        setAttribute(xml, tags[identity], "name", changes.identityName);
    if (changes.identityVersion.empty())
        return true;
    if (!scanTags(xml, tags, error))
        return false;
    setAttribute(xml, tags[identity], "version", changes.identityVersion);
    return true;
}

bool changeDescription(std::string& xml, const WideString& description, std::string& error) {
    std::vector<Tag> tags;
    if (!scanTags(xml, tags, error))
        return false;
    const std::size_t found = findElement(tags, "description", 0);
    if (found == kNone)
        return true;
    const Tag& tag = tags[found];
    const std::string text = escaped(toUtf8(description));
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

bool parseExecutionLevel(const std::string& text, ExecutionLevel& level) {
    for (ExecutionLevel candidate :
         {ExecutionLevel::asInvoker, ExecutionLevel::highestAvailable, ExecutionLevel::requireAdministrator})
        if (text == levelName(candidate)) {
            level = candidate;
            return true;
        }
    return false;
}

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
    if (!scanTags(xml, tags, error))
        return false;
    manifest = std::move(xml);
    return true;
}

bool changeManifestResource(ResourceTree& tree, const ManifestChanges& changes, std::string& error) {
    const ResourceName manifestType{resource_type::manifest, {}};
    const ResourceName first{1, {}};
    bool found = false;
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
