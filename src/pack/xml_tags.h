// A scanner and editor of XML element tags, for rewriting a small document in place: every byte
// the edits do not touch stays as written, comments, declarations and line ends included.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vesk::pack::xml {

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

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

// The prefix of a qualified name with its ":" ("asmv3:"), or empty.
std::string prefixPart(const std::string& name);

// The element tags of the text (comments, processing instructions, CDATA and declarations are
// passed over); false, with what is wrong in `error`, when a comment or a tag is not closed, the
// elements do not nest, or there is more than one root element.
bool scanTags(const std::string& xml, std::vector<Tag>& tags, std::string& error);

// The text with &, <, >, " and ' written as entities.
std::string escaped(const std::string& text);

// The first tag named `localName` (open or empty) whose parent is `parent`, or any one when
// `parent` is kNone and `anywhere` is set.
std::size_t findElement(const std::vector<Tag>& tags, const std::string& localName, std::size_t parent,
                        bool anywhere = false);

// Sets an attribute in the tag's text, replacing its value or adding it before the tag's end.
void setAttribute(std::string& xml, const Tag& tag, const std::string& name, const std::string& value);

// The blanks that begin the line the text at `position` is on.
std::string indentationAt(const std::string& xml, std::size_t position);

// Puts `lines` (already indented relative to each other) inside the element whose close tag is
// `close`, one level deeper than that tag, each on a line of its own that ends as the text's
// lines do. A close tag that follows other text on its line gets a line end first: each line
// then begins with a line end, as removeElements takes it away with the element, so that
// removing and putting them again gives the same text.
void insertBefore(std::string& xml, const Tag& close, const std::vector<std::string>& lines);

// Removes every element named `localName` or `otherName` (with what it holds), each with the
// blanks and line end before it, in one pass: the text is copied once, however many there are.
// False when there is none.
bool removeElements(std::string& xml, const std::vector<Tag>& tags, const std::string& localName,
                    const std::string& otherName);

} // namespace vesk::pack::xml
