#include "platform/posix/ini_document.h"

#include <cstdlib>
#include <string_view>

// Any bytes decode; a key that was set reads back as set, whatever the file held before.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vesk;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument document = IniDocument::decode(bytes, AnsiCodePage::Utf8);
    document.find(u"Java Runtime Environment", u"JRE Path");
    document.set(u"Java Runtime Environment", u"JRE Path", u"C:\\Java\\jre\\");
    const IniDocument reread = IniDocument::decode(document.encode(AnsiCodePage::Utf8), AnsiCodePage::Utf8);
    if (reread.find(u"java runtime environment", u"jre path") != WideString(u"C:\\Java\\jre\\"))
        std::abort();
    return 0;
}
