/*
 * Finds the tags of an XML text without building a tree and edits the text in place through the
 * byte offsets it records. scanTags walks the text once, skipping comments, CDATA, processing
 * instructions and declarations. It gives each tag its parent and depth, and gives each open tag
 * the index of its closing tag. findElement looks elements up by local name; setAttribute,
 * insertBefore and removeElements change the string. Each edit shifts the offsets after it, so
 * tags scanned before it no longer fit the later text.
 */
#include "pack/xml_tags.h"

#include "pack/failure.h"

#include <string_view>

namespace vesk::pack::xml {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any character but blanks and markup punctuation counts, UTF-8 bytes included, so names are not
// held to XML's rules.
bool isNameChar(char c) {
    return !isBlank(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '?' && c != '!';
}

// "asmv3:application" gives "application"; a name with no colon is its own local part.
std::string localPart(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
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
        // Example: for "<a />" `at` ends on ">", and the "/" before it makes the tag empty; a
        // closing tag takes only ">".
        if (xml[afterBlanks] == '>' || (!closing && xml.compare(afterBlanks, 2, "/>") == 0)) {
            at = xml[afterBlanks] == '>' ? afterBlanks : afterBlanks + 1;
            tag.end = at + 1;
            tag.kind = closing ? Tag::Kind::close : xml[at - 1] == '/' ? Tag::Kind::empty : Tag::Kind::open;
            return true;
        }
        // A closing tag holds only its name, and each attribute must follow a blank: `<a
        // b="1"c="2">` is refused.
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
        // Offsets of the raw value between the quotes; entities in it are not decoded.
        attribute.valueBegin = at + 1;
        attribute.valueEnd = close;
        tag.attributes.push_back(std::move(attribute));
        at = close + 1;
    }
}

// The line end of the line before `lineStart` ("\r\n", "\r" or "\n"), or else the text's first one:
// lines put into the text end as its own do.
std::string lineEndBefore(const std::string& xml, std::size_t lineStart) {
    // "\n" after "\r" gives "\r\n", a lone "\r" gives "\r"; with no line end there, the text's
    // first one decides, and "\n" when it has none.
    if (lineStart > 0 && xml[lineStart - 1] == '\r')
        return "\r";
    if (lineStart > 0 && xml[lineStart - 1] == '\n')
        return lineStart > 1 && xml[lineStart - 2] == '\r' ? "\r\n" : "\n";
    const std::size_t first = xml.find_first_of("\r\n");
    if (first == std::string::npos || xml[first] == '\n')
        return "\n";
    return xml.compare(first, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

} // namespace

// "asmv3:application" gives "asmv3:", colon kept; empty when there is no prefix.
std::string prefixPart(const std::string& name) {
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
}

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
        // Each skip moves `position` past its terminator, which the check below treats as skipped
        // text.
        if (xml.compare(begin, 4, "<!--") == 0        ? !skipTo(begin + 4, "-->")
            : xml.compare(begin, 9, "<![CDATA[") == 0 ? !skipTo(begin + 9, "]]>")
            : xml.compare(begin, 2, "<?") == 0        ? !skipTo(begin + 2, "?>")
            : xml.compare(begin, 2, "<!") == 0        ? !skipTo(begin + 2, ">")
                                                      : false)
            return fail(error, "a comment or declaration has no end");
        if (position != begin)
            continue;
        Tag tag;
        tag.begin = begin;
        const bool closing = xml.compare(begin, 2, "</") == 0;
        std::size_t at = begin + (closing ? 2 : 1);
        if (!readTagBody(xml, at, closing, tag))
            return fail(error,
                        "a tag at byte " + std::to_string(begin) + " has no name, a malformed attribute or no end");
        tag.localName = localPart(tag.qualifiedName);
        // A closing tag then takes the parent and depth of the element it closes, so both tags of
        // a pair agree.
        tag.parent = open.empty() ? kNone : open.back();
        tag.depth = static_cast<int>(open.size());
        if (closing) {
            if (open.empty() || tags[open.back()].qualifiedName != tag.qualifiedName)
                return fail(error, "</" + tag.qualifiedName + "> closes no open element");
            tag.depth -= 1;
            tag.parent = tags[open.back()].parent;
            tags[open.back()].match = tags.size();
            open.pop_back();
        } else {
            // Only tags with nothing open count as roots; an empty element is never pushed, since
            // it closes itself.
            if (open.empty() && ++roots > 1)
                return fail(error, "more than one root element");
            if (tag.kind == Tag::Kind::open)
                open.push_back(tags.size());
        }
        tags.push_back(std::move(tag));
        position = at + 1;
    }
    if (!open.empty())
        return fail(error, "<" + tags[open.back()].qualifiedName + "> is never closed");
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

// Local names match whatever their prefix; `parent` is kNone for the root.
std::size_t findElement(const std::vector<Tag>& tags, const std::string& localName, std::size_t parent, bool anywhere) {
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].kind != Tag::Kind::close && tags[i].localName == localName &&
            (anywhere || tags[i].parent == parent))
            return i;
    return kNone;
}

// Example: `<a x="1"/>` with y set to 2 becomes `<a x="1" y="2"/>`; an existing attribute gets its
// value replaced in place.
void setAttribute(std::string& xml, const Tag& tag, const std::string& name, const std::string& value) {
    for (const Tag::Attribute& attribute : tag.attributes)
        if (attribute.name == name) {
            xml.replace(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin, escaped(value));
            return;
        }
    const std::size_t stop = tag.end - (tag.kind == Tag::Kind::empty ? 2 : 1);
    xml.insert(stop, " " + name + "=\"" + escaped(value) + "\"");
}

std::string indentationAt(const std::string& xml, std::size_t position) {
    std::size_t start = position;
    while (start > 0 && (xml[start - 1] == ' ' || xml[start - 1] == '\t'))
        --start;
    return xml.substr(start, position - start);
}

// Puts each line two spaces deeper than `close` and re-indents `close` after them. Example: "
// </deps>" with line "<d/>" gives "    <d/>", then "  </deps>". When the closing tag shares its
// line with other text, a line end starts the insert and the closing tag ends up unindented.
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

// Cuts each element with either local name, everything through its closing tag, and the blanks and
// one line end before it. `tags` must come from this very text. Example: "<a>\n  <b/>\n</a>"
// without b becomes "<a>\n</a>". Returns false and leaves `xml` unchanged when nothing matches.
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

} // namespace vesk::pack::xml
