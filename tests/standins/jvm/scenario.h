// The world a test scripts for one launch, through "-Dstandin.*" options among the VM parameters:
//
//   -Dstandin.scenario=returns|throws|exits   what main does; without it no VM is created at all
//                                             (the runtime of the discovery suites, JNI_ERR)
//   -Dstandin.create=<code>                   creation's result (default 0 with a scenario) once
//                                             the options pass (vm_options.h)
//   -Dstandin.methods=<name>:<method>[:...]   the entry points of an application class (repeatable),
//                                             when not main alone: main, secondaryMain (void),
//                                             secondaryMainInt; the name in internal form, or "0x"
//                                             and the hex of its UTF-16 code units
//   -Dstandin.exit=<code>                     System.exit's code in "exits" and of "exitWhenFile"
//   -Dstandin.trace=<hex>                     printStackTrace's text of what main throws in "throws"
//   -Dstandin.out=<hex>, -Dstandin.err=<hex>  what main prints on System.out and System.err first
//   -Dstandin.vmErr=<hex>                     what the VM itself writes on its standard error as
//                                             main begins, before main prints (as HotSpot's
//                                             logging does, through the output hook)
//   -Dstandin.linger=<ms>                     main leaves a non-daemon thread running that long
//   -Dstandin.exitWhenFile=<hex>              main leaves a daemon thread that calls System.exit
//                                             once the file of this path exists, as an
//                                             application ends after main has returned
//   -Dstandin.secondary=<int>|code            what secondaryMainInt returns; "code": the number
//                                             after "code=" in its first argument (else 7)
//   -Dstandin.secondaryHold=<hex>             secondaryMain, of either kind, returns only once the
//                                             file of this path exists; so does a call whose
//                                             second argument is "hold=<path>", for that path
//   -Dstandin.createDelay=<ms>                JNI_CreateJavaVM takes that long before it succeeds,
//                                             so that main starts late
//   -Dstandin.createWhenFile=<hex>            VM creation waits until the file of this path exists
//   -Dstandin.returnWhenFile=<hex>            main waits until the file of this path exists (a
//                                             test looks at the launch while the application runs)
//
// Which application classes exist is not scripted: they are the class files that the class path
// names (class_path.h), found as the VM's class loader finds them.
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

struct EntryPoints {
    std::string className; // internal form, modified UTF-8
    bool main = true;
    bool secondaryMainVoid = false;
    bool secondaryMainInt = false;
};

struct Scenario {
    bool hosting = false; // a "standin.scenario" was given
    jint creationResult = JNI_ERR;
    MainAction mainAction = MainAction::returns;
    jint exitCode = 0;
    JavaText trace;
    JavaText printedOut;
    JavaText printedErr;
    JavaText vmError;
    unsigned long lingerMilliseconds = 0;
    JavaText exitWhenFile;
    jint secondaryResult = 0;
    bool secondaryFromArgument = false;
    JavaText secondaryHold;
    unsigned long createDelayMilliseconds = 0;
    JavaText createWhenFile;
    JavaText returnWhenFile;
    std::vector<EntryPoints> entryPoints;

    // The entry points of a class found on the class path: main alone unless scripted.
    EntryPoints entryPointsOf(const std::string& className) const;
};

// The scenario of these creation options; false with the reason for a "-Dstandin." option the
// stand-in cannot read (a mistake in the test, not in the launcher).
bool readScenario(const JavaVMInitArgs& arguments, Scenario& scenario, std::wstring& error);

} // namespace standin
