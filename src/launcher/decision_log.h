// The decision trace of a real launch, appended to the file that VESK_LOG names.
#pragma once

#include "platform/files.h"
#include "shared/trace.h"

namespace vesk {

class DecisionLog : public TraceSink {
  public:
    // Opens the file VESK_LOG names, if it is set; installs itself as the trace sink when the
    // file opened, and removes itself again when destroyed.
    DecisionLog();
    ~DecisionLog() override;
    DecisionLog(const DecisionLog&) = delete;
    DecisionLog& operator=(const DecisionLog&) = delete;

    void writeLine(const WideString& line) override;

  private:
    platform::AppendingFile file_;
};

} // namespace vesk
