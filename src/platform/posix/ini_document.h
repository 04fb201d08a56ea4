// The text of an INI (profile) file, read and changed the way the system's profile functions do it.
//
// Reading follows what GetPrivateProfileStringW gives:
// - the file is UTF-16LE or UTF-16BE when it starts with the matching byte order mark, UTF-8 when it starts
//   with the UTF-8 one, and 8-bit text in the ANSI code page otherwise;
// - lines end at CR LF, LF or a lone CR; blanks (space, tab, VT, FF and the DOS end-of-file mark 0x1A) around
//   lines, names and values do not count;
// - "[name]" opens a section (name: from the first "[" to the last "]", trimmed); a line that starts with "["
//   but has no "]" is an ordinary line; lines before the first header form a section with an empty name;
// - "name = value" is a key; a line without "=" is a key that has no value (it reads as missing);
// - a line whose first character is ";" is a comment (Windows documents this; Wine reads such a line as a key);
// - names compare without regard to case; only the first section of a name and, in it, only the first key of a
//   name count;
// - one pair of matching double or single quotes around a value is removed; a value ends at a NUL character.
//
// Writing one key follows WritePrivateProfileStringW, but edits the file in place instead of rewriting it from
// its parsed form: every other line, blank line and comment stays as it was, and the file keeps its encoding.
#pragma once

#include "core/text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// How the bytes of the file encode its text; the byte order mark decides.
enum class IniEncoding { Ansi, Utf8Bom, Utf16LeBom, Utf16BeBom };

// The code page of a file without byte order mark. The host's ANSI code page is UTF-8; Latin1 stands for a
// Western single-byte code page where a test needs one.
enum class AnsiCodePage { Utf8, Latin1 };

class IniDocument {
  public:
    // An empty file that does not exist yet: it will be written in the ANSI code page.
    IniDocument() = default;

    static IniDocument decode(std::string_view bytes, AnsiCodePage codePage);
    std::string encode(AnsiCodePage codePage) const;

    IniEncoding encoding() const { return encoding_; }

    // The value as the profile reader gives it; none when the section or the key is missing or the key's line
    // has no "=". An empty key name finds nothing.
    std::optional<WideString> find(WideView section, WideView key) const;

    // The names of the sections with a name, in order, as the profile reader lists them.
    StringList sectionNames() const;

    // The names of the keys in the first section of this name, in order, as the profile reader lists them.
    StringList keyNames(WideView section) const;

    // Sets one key: replaces the line of the first such key in the first such section, or adds the key after
    // the section's last key, or appends the section at the end of the file. Names and the value are trimmed.
    void set(WideView section, WideView key, WideView value);

  private:
    struct Line {
        WideString text;
        WideView ending; // "\r\n", "\n", "\r", or empty for a last line without line break
    };
    struct Section {
        std::size_t begin; // first line after the header (0 for the lines before any header)
        std::size_t end;   // one past its last line
    };

    std::optional<Section> findSection(WideView name) const;

    IniEncoding encoding_ = IniEncoding::Ansi;
    std::vector<Line> lines_;
};

} // namespace vesk
