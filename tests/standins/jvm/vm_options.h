// What HotSpot makes of the options given to JNI_CreateJavaVM, as measured on a real VM
// (tests/shared/hosting_cases.py holds the measured table): options it does not know or cannot
// read make the creation fail with its result code and its message, and some values pass the
// reading only to end the process while the VM initializes.
//
// The stand-in knows far fewer options than HotSpot. Whatever it does not know, it refuses as
// HotSpot refuses an unknown option: a launch that passes here never carries an option that the
// real VM would turn down.
#pragma once

#include <jni.h>

#include <cstddef>
#include <string>
#include <vector>

namespace standin {

struct CreationVerdict {
    enum class Outcome { created, refused, endsProcess };
    Outcome outcome = Outcome::created;
    jint result = JNI_OK;   // refused: JNI_CreateJavaVM's result
    int exitCode = 0;       // endsProcess: the process's exit code
    std::string option;     // the option that decided it
    std::string errorText;  // what the VM writes on its standard error
    std::string outputText; // and on its standard output
    // The place among the options of the one refused as it was read; their count for a verdict
    // reached once all were read. The VM takes its output hook from where that option stands.
    std::size_t position = 0;
};

// HotSpot's verdict on these options (in ANSI, as the launcher passes them): the first option it
// cannot read refuses the creation; otherwise the values that stand (the last of each) are
// checked in the order the VM initializes: the thread stack, the agents, the heap. `release` is
// the runtime's feature release: the class data sharing flags exist from 10, 13 and 19 on.
CreationVerdict judgeOptions(const std::vector<std::string>& options, int release = 17);

} // namespace standin
