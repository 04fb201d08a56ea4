// A bounded reader of a Java class file, as far as vesk-pack's check needs it: the class's own
// name, its superclass and its methods with their descriptors and access flags.
#pragma once

#include "pack/bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace vesk::pack {

inline constexpr std::uint16_t kAccessPublic = 0x0001;
inline constexpr std::uint16_t kAccessStatic = 0x0008;

struct ClassMethod {
    std::string name;
    std::string descriptor; // such as "([Ljava/lang/String;)V"
    std::uint16_t access = 0;
};

struct ClassFile {
    std::string name;      // "/"-separated, as the class file names itself
    std::string superName; // empty for java/lang/Object
    std::vector<ClassMethod> methods;
};

// None when the bytes are not a class file this reader can follow to the end of its methods.
std::optional<ClassFile> readClassFile(const Bytes& bytes);

} // namespace vesk::pack
