// The world a test scripts for one launch, through "-Dstandin.*" options among the VM parameters:
//
//   -Dstandin.scenario=returns|throws|exits   what main does; without it no VM is created at all
//                                             (the runtime of the discovery suites, JNI_ERR)
//   -Dstandin.create=<code>|exit:<code>       creation's result (default 0 with a scenario), or the
//                                             VM ends the process during creation: a message on
//                                             standard output, the "exit" hook, then that code
//   -Dstandin.class=<name>[:<method>...]      an application class (repeatable); the name in
//                                             internal form, or "0x" and the hex of its UTF-16
//                                             code units; methods: main, secondaryMain (void),
//                                             secondaryMainInt; a bare name has main only
//   -Dstandin.exit=<code>                     System.exit's code in "exits"
//   -Dstandin.trace=<hex>                     printStackTrace's text of what main throws in "throws"
//   -Dstandin.out=<hex>, -Dstandin.err=<hex>  what main prints on System.out and System.err first
//   -Dstandin.linger=<ms>                     main leaves a non-daemon thread running that long
//   -Dstandin.secondary=<int>                 what secondaryMainInt returns
//   -Dstandin.reject=<option>                 the VM refuses this option (repeatable): -6 for a
//                                             "-XX:" flag, -1 for anything else, as HotSpot does
//
// Hex values are the UTF-16 code units, four digits each, so any text passes the launcher's ANSI
// conversion of the options unchanged.
#pragma once

#include "java_text.h"

#include <jni.h>

#include <string>
#include <vector>

namespace standin {

enum class MainAction { returns, throws, exits };

struct AppClass {
    std::string name; // internal form, modified UTF-8
    bool main = true;
    bool secondaryMainVoid = false;
    bool secondaryMainInt = false;
};

struct Scenario {
    bool hosting = false; // a "standin.scenario" was given
    jint creationResult = JNI_ERR;
    bool exitDuringCreation = false;
    jint creationExitCode = 0;
    MainAction mainAction = MainAction::returns;
    jint exitCode = 0;
    JavaText trace;
    JavaText printedOut;
    JavaText printedErr;
    unsigned long lingerMilliseconds = 0;
    jint secondaryResult = 0;
    std::vector<std::string> rejected;
    std::vector<AppClass> classes;
};

// The scenario of these creation options; false with the reason for a "-Dstandin." option the
// stand-in cannot read (a mistake in the test, not in the launcher).
bool readScenario(const JavaVMInitArgs& arguments, Scenario& scenario, std::wstring& error);

// What HotSpot answers for one option: 0 when accepted, else the creation result it fails with.
jint optionVerdict(const char* option, const Scenario& scenario);

} // namespace standin
