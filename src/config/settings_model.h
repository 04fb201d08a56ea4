// Section and key names of the configuration, and the read of the launch settings.
#pragma once

#include "core/text.h"
#include "shared/vm_type.h"

namespace vesk {

struct LaunchContext;

namespace section {
inline constexpr char16_t productInformation[] = u"Product Information";
inline constexpr char16_t javaRuntimeEnvironment[] = u"Java Runtime Environment";
inline constexpr char16_t application[] = u"Application";
inline constexpr char16_t classPath[] = u"Class Path";
inline constexpr char16_t display[] = u"Display";
} // namespace section

namespace key {
inline constexpr char16_t productName[] = u"Product Name";
inline constexpr char16_t productCode[] = u"Product Code";
inline constexpr char16_t upgradeCode[] = u"Upgrade Code";
inline constexpr char16_t minimumVersion[] = u"Minimum Version";
inline constexpr char16_t maximumVersion[] = u"Maximum Version";
inline constexpr char16_t preferredVersions[] = u"Preferred versions";
inline constexpr char16_t jrePath[] = u"JRE Path";
inline constexpr char16_t jvmType[] = u"JVM Type";
inline constexpr char16_t jvmSource[] = u"JVM Source";
inline constexpr char16_t vmProvider[] = u"VM Provider";
inline constexpr char16_t modernRuntimeSearch[] = u"Modern Runtime Search";
inline constexpr char16_t useJavaHome[] = u"Use JAVA_HOME";
inline constexpr char16_t mainClass[] = u"Main Class";
inline constexpr char16_t systemPath[] = u"System Path";
inline constexpr char16_t libraryPath[] = u"Library Path";
inline constexpr char16_t virtualMachineParameters[] = u"Virtual Machine Parameters";
inline constexpr char16_t downloadPage[] = u"Download Page";
inline constexpr char16_t classDataSharing[] = u"Class Data Sharing";
inline constexpr char16_t applicationType[] = u"Application Type";
inline constexpr char16_t singleInstance[] = u"Single Instance";
inline constexpr char16_t failureCheck[] = u"Failure Check";
inline constexpr char16_t overrideWorkingDir[] = u"Override WorkingDir";
inline constexpr char16_t pairProduct[] = u"Pair Product";
inline constexpr char16_t pairReturnCode[] = u"Pair Return Code";
inline constexpr char16_t embeddedJar[] = u"Embedded Jar";
inline constexpr char16_t outputFile[] = u"Output File";
inline constexpr char16_t errorFile[] = u"Error File";
inline constexpr char16_t cmd[] = u"Cmd";
inline constexpr char16_t classPath[] = u"Class Path";
inline constexpr char16_t splashScreen[] = u"Splash Screen";
inline constexpr char16_t splashScreenShadow[] = u"Splash Screen Shadow";
inline constexpr char16_t preferNativeSplashScreen[] = u"Preffer Native Splash Screen";
} // namespace key

// "Yes" in any case, by the user's locale.
bool isYes(const WideString& value);

// "server" and "favor_server" (exact) name their VM types; anything else is any VM.
VmType vmTypeOf(const WideString& value);

// Reads the product, runtime and launch keys into the context, and keeps the launch's one settings
// reader there (`settings`) for the later steps. False when the configure phase must fail: no INI
// path, or no "Main Class" (after message 210).
bool readLaunchSettings(LaunchContext& context);

// The same from a given INI file, for a launcher at `executablePath` (whose per-user copy may
// hold "JRE Path").
bool readLaunchSettingsFrom(LaunchContext& context, const WideString& iniPath, const WideString& executablePath);

} // namespace vesk
