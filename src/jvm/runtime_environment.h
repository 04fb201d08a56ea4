// Process-wide changes made for the Java application: runtime variables and working directory.
#pragma once

namespace vesk {

struct LaunchContext;

// VESK_JVM_PATH is the JVM library; VESK_JVM_HOME the runtime folder it belongs to.
void setRuntimeEnvironment(const LaunchContext& context);

// Makes the launcher's own folder the current directory.
void applyWorkingDirectory(const LaunchContext& context);

} // namespace vesk
