#include "launcher/decision_log.h"

#include "core/path_style.h"
#include "platform/environment.h"

namespace vesk {

DecisionLog::DecisionLog() {
    const WideString path = platform::environmentVariable(u"VESK_LOG");
    if (path.empty())
        return;
    file_ = platform::AppendingFile::open(path);
    if (!file_)
        return;
    trace::install(this);
    trace::line({u"--- launch"});
}

DecisionLog::~DecisionLog() {
    if (file_)
        trace::install(nullptr);
}

void DecisionLog::writeLine(const WideString& line) {
    // One write per line, so that lines of launches sharing the file never interleave.
    file_.write(toUtf8(line) + (nativePathStyle == PathStyle::windows ? "\r\n" : "\n"));
}

} // namespace vesk
