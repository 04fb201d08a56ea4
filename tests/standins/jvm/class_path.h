// The application class path as the VM's system class loader searches it: the entries of
// "-Djava.class.path" (";"-separated, the last such option counting), in order, each a folder of
// class files or a jar. An empty entry is the current folder, as the class loader reads it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace standin {

class ClassPath {
  public:
    ClassPath() = default;
    // From the creation options, in the launcher's ANSI code page.
    explicit ClassPath(const std::vector<std::string>& options);

    // The first entry holding the class file of `internalName` (modified UTF-8, "/"-separated),
    // with the exact case of each name; nothing when no entry does.
    std::optional<std::wstring> locate(const std::string& internalName) const;

  private:
    std::vector<std::wstring> entries_;
};

} // namespace standin
