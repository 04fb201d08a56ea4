// The decision trace of the code under test, kept as lines while the recorder lives.
#pragma once

#include "shared/trace.h"

namespace vesk::testing {

class RecordingTrace : public TraceSink {
  public:
    RecordingTrace() { trace::install(this); }
    ~RecordingTrace() override { trace::install(nullptr); }
    RecordingTrace(const RecordingTrace&) = delete;
    RecordingTrace& operator=(const RecordingTrace&) = delete;
    void writeLine(const WideString& line) override { lines.push_back(line); }
    bool replacesMessageBoxes() const override { return true; }
    StringList lines;
};

} // namespace vesk::testing
