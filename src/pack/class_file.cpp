/*
 * Parses a Java class file's bytes into the class's name, its superclass's name and its methods'
 * names, access flags and descriptors. A BigEndianCursor reads the file front to back and fails
 * for good on any overrun, so later reads return zero and the parser only checks ok() at a few
 * points. The constant pool is kept by slot number, but only UTF-8 texts and class references keep
 * their contents. Every other entry is skipped by its fixed size. Any wrong magic, unknown tag,
 * overrun or reference to a wrong slot gives no ClassFile at all.
 */
#include "pack/class_file.h"

namespace vesk::pack {

namespace {

// Big-endian reads that fail for good at the data's end.
class BigEndianCursor {
  public:
    explicit BigEndianCursor(const Bytes& data) : data_(data) {}
    bool ok() const { return ok_; }
    // claim has already moved at_ past the byte, so the byte read is the one just before it.
    std::uint8_t u8() { return claim(1) ? data_[at_ - 1] : 0; }
    std::uint16_t u16() { return claim(2) ? static_cast<std::uint16_t>((data_[at_ - 2] << 8) | data_[at_ - 1]) : 0; }
    std::uint32_t u32() {
        // The high half is read first because the data is big-endian. If the first read fails, the
        // second also returns zero.
        const std::uint32_t high = u16();
        return (high << 16) | u16();
    }
    void skip(std::size_t count) { claim(count); }
    std::string text(std::size_t count) {
        if (!claim(count))
            return {};
        return std::string(data_.begin() + static_cast<std::ptrdiff_t>(at_ - count),
                           data_.begin() + static_cast<std::ptrdiff_t>(at_));
    }

  private:
    bool claim(std::size_t count) {
        // Comparing against size - at_ rather than at_ + count cannot overflow, because at_ never
        // passes the size. Once ok_ is false, every later claim fails too, even a claim of zero
        // bytes.
        if (!ok_ || count > data_.size() - at_) {
            ok_ = false;
            return false;
        }
        at_ += count;
        return true;
    }

    const Bytes& data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

constexpr std::uint32_t kMagic = 0xCAFEBABE;

enum Tag : std::uint8_t {
    utf8 = 1,
    integer = 3,
    floating = 4,
    longInteger = 5,
    doubleFloat = 6,
    classRef = 7,
    string = 8,
    fieldRef = 9,
    methodRef = 10,
    interfaceMethodRef = 11,
    nameAndType = 12,
    methodHandle = 15,
    methodType = 16,
    dynamic = 17,
    invokeDynamic = 18,
    module = 19,
    package = 20,
};

struct Constant {
    std::uint8_t tag = 0;
    // Set only for class entries. It is the pool slot of the UTF-8 text that holds the class's
    // name.
    std::uint16_t index = 0; // a class's name
    std::string text;        // a UTF-8 constant's bytes
};

// Passes over the fields or methods of a class, keeping the methods' names and descriptors.
bool readMembers(BigEndianCursor& cursor, const std::vector<Constant>& pool, std::vector<ClassMethod>* methods) {
    // Fields and methods share one layout, so the same pass skips the fields (methods is null) and
    // then collects the methods.
    const std::uint16_t count = cursor.u16();
    for (std::uint16_t i = 0; i < count && cursor.ok(); ++i) {
        ClassMethod method;
        method.access = cursor.u16();
        const std::uint16_t name = cursor.u16();
        const std::uint16_t descriptor = cursor.u16();
        const std::uint16_t attributes = cursor.u16();
        for (std::uint16_t a = 0; a < attributes && cursor.ok(); ++a) {
            // Each attribute is a 2-byte name index, then a 4-byte length, then a body of that
            // length, which is skipped unread.
            cursor.skip(2);
            cursor.skip(cursor.u32());
        }
        // Slot 0, and the second slot of a long or double, keep tag 0. A name or descriptor
        // pointing there fails just like an index past the pool's end.
        if (!cursor.ok() || name >= pool.size() || descriptor >= pool.size() || pool[name].tag != utf8 ||
            pool[descriptor].tag != utf8)
            return false;
        if (methods) {
            method.name = pool[name].text;
            method.descriptor = pool[descriptor].text;
            methods->push_back(std::move(method));
        }
    }
    return cursor.ok();
}

// Follows a class entry to the UTF-8 entry that spells its name. Either hop landing on the wrong
// kind of entry gives none.
std::optional<std::string> className(const std::vector<Constant>& pool, std::uint16_t index) {
    if (index >= pool.size() || pool[index].tag != classRef)
        return std::nullopt;
    const std::uint16_t name = pool[index].index;
    if (name >= pool.size() || pool[name].tag != utf8)
        return std::nullopt;
    return pool[name].text;
}

} // namespace

std::optional<ClassFile> readClassFile(const Bytes& bytes) {
    BigEndianCursor cursor(bytes);
    if (cursor.u32() != kMagic)
        return std::nullopt;
    cursor.skip(4); // the versions
    // The count is one more than the number of entries, because slot 0 is never filled. With
    // poolCount 3, only slots 1 and 2 are read.
    const std::uint16_t poolCount = cursor.u16();
    std::vector<Constant> pool(poolCount);
    for (std::size_t i = 1; i < poolCount && cursor.ok(); ++i) {
        Constant& constant = pool[i];
        constant.tag = cursor.u8();
        switch (constant.tag) {
        case utf8:
            constant.text = cursor.text(cursor.u16());
            break;
        case classRef:
            constant.index = cursor.u16();
            break;
        case string:
        case methodType:
        case module:
        case package:
            cursor.skip(2);
            break;
        case methodHandle:
            cursor.skip(3);
            break;
        case integer:
        case floating:
        case fieldRef:
        case methodRef:
        case interfaceMethodRef:
        case nameAndType:
        case dynamic:
        case invokeDynamic:
            cursor.skip(4);
            break;
        case longInteger:
        case doubleFloat:
            cursor.skip(8);
            // A long at slot 5 fills slots 5 and 6. The loop's own increment then moves on to 7,
            // and slot 6 stays empty with tag 0.
            ++i; // takes two entries of the pool
            break;
        // An unknown tag's size cannot be known, so nothing after it can be read.
        default:
            return std::nullopt;
        }
    }
    if (!cursor.ok())
        return std::nullopt;
    cursor.skip(2); // the class's access flags
    const std::uint16_t thisClass = cursor.u16();
    const std::uint16_t superClass = cursor.u16();
    // The interface count is followed by 2 bytes for each interface. Widening to std::size_t keeps
    // 2 × 65535 from wrapping.
    cursor.skip(2 * std::size_t{cursor.u16()}); // the interfaces
    ClassFile file;
    const std::optional<std::string> name = className(pool, thisClass);
    if (!cursor.ok() || !name)
        return std::nullopt;
    file.name = *name;
    // A superclass index of 0 means the class has no superclass, and superName then stays empty.
    if (superClass != 0) {
        const std::optional<std::string> superName = className(pool, superClass);
        if (!superName)
            return std::nullopt;
        file.superName = *superName;
    }
    // The fields come first and are thrown away. The class's own attributes after the methods are
    // never read.
    if (!readMembers(cursor, pool, nullptr) || !readMembers(cursor, pool, &file.methods))
        return std::nullopt;
    return file;
}

} // namespace vesk::pack
