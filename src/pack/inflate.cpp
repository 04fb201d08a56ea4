/*
 * Decodes raw DEFLATE data into a byte vector that may not grow past a size limit. inflate builds
 * an Inflater over the input. Its run reads each block header and hands the block to stored, fixed
 * or dynamic. The fixed and dynamic paths build canonical Huffman codes with buildCode and pass
 * them to codes, which turns symbols into output bytes. All input goes through bits, which sets a
 * sticky failure flag at the end of the data, and all output goes through put, which refuses bytes
 * past the limit. Any failure empties the whole result.
 */
#include "pack/inflate.h"

#include <array>

namespace vesk::pack {

namespace {

constexpr int kLongestCode = 15;
constexpr std::size_t kLiteralCodes = 288;
constexpr std::size_t kDistanceCodes = 30;

// Indexed by length symbol minus 257: the copy length is the base plus that many extra bits. For
// example, symbol 265 gives index 8, base 11 and one extra bit, so a length of 11 or 12.
constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Indexed by distance symbol: symbol 4 gives base 5 plus one extra bit, so a distance of 5 or 6
// bytes back.
constexpr std::array<std::uint16_t, 30> kDistanceBase{1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                      33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                      1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                      6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code length alphabet.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code: how many codes each length has, and the symbols in code order.
struct Code {
    // counts[0] also counts the unused symbols; decode starts at length 1 and never reads it.
    std::array<std::uint16_t, kLongestCode + 1> counts{};
    std::array<std::uint16_t, kLiteralCodes> symbols{};
};

// False when the lengths over-subscribe the code (an incomplete code is allowed: a block may
// use only some symbols, and a code that is never met is never decoded).
bool buildCode(Code& code, const std::uint8_t* lengths, std::size_t count) {
    code.counts.fill(0);
    for (std::size_t symbol = 0; symbol < count; ++symbol)
        ++code.counts[lengths[symbol]];
    // left is how many codes of the current length are still free; it doubles at each longer
    // length, less the codes taken there. Lengths {1,1,1} leave 2 - 3 = -1 at length 1 and fail.
    int left = 1;
    for (int length = 1; length <= kLongestCode; ++length) {
        left = left * 2 - code.counts[static_cast<std::size_t>(length)];
        if (left < 0)
            return false;
    }
    // offsets[n] is where the first symbol of length n goes in symbols. For lengths {2,1,3,3} on
    // symbols 0..3, counts 1,1,2 give offsets 0,1,2, so symbols becomes 1,0,2,3.
    std::array<std::uint16_t, kLongestCode + 2> offsets{};
    for (std::size_t length = 1; length <= kLongestCode; ++length)
        offsets[length + 1] = static_cast<std::uint16_t>(offsets[length] + code.counts[length]);
    for (std::size_t symbol = 0; symbol < count; ++symbol)
        if (lengths[symbol] != 0)
            code.symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
    return true;
}

class Inflater {
  public:
    Inflater(const std::uint8_t* data, std::size_t size, std::size_t limit) : data_(data), size_(size), limit_(limit) {}

    // Each block begins with a last-block bit and a two-bit type: 0 stored, 1 fixed code, 2
    // dynamic code, and 3 fails. Output builds up across blocks and is returned only after the
    // block flagged last.
    std::optional<Bytes> run() {
        bool last = false;
        while (!last) {
            last = bits(1) == 1;
            const std::uint32_t type = bits(2);
            const bool ok = type == 0 ? stored() : type == 1 ? fixed() : type == 2 ? dynamic() : false;
            if (!ok || failed_)
                return std::nullopt;
        }
        return std::move(out_);
    }

  private:
    // Bits are taken from each byte's lowest bit up, and the first bit read becomes the value's
    // lowest bit. Past the end of input it returns 0 with failed_ set, so callers test failed_
    // rather than the value.
    std::uint32_t bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= size_) {
                failed_ = true;
                return 0;
            }
            value |= static_cast<std::uint32_t>((data_[at_] >> bit_) & 1) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return value;
    }

    // The next symbol of `code`, its bits read one at a time from the code's first bit; -1 for
    // bits that form no code.
    int decode(const Code& code) {
        // value holds the code bits read so far, first is the first code of the current length,
        // and index is where that length's symbols start. With symbols 1,0,2,3 of lengths 1,2,3,3
        // (codes 0, 10, 110, 111), the bits 1,1,0 miss at lengths 1 and 2. At length 3 they give
        // value 6 and first 6, so symbols[2].
        int value = 0, first = 0, index = 0;
        for (std::size_t length = 1; length <= kLongestCode; ++length) {
            value |= static_cast<int>(bits(1));
            if (failed_)
                return -1;
            const int count = code.counts[length];
            if (value - first < count)
                return code.symbols[static_cast<std::size_t>(index + value - first)];
            index += count;
            first = (first + count) << 1;
            value <<= 1;
        }
        return -1;
    }

    // Every output byte passes here, so reaching limit_ fails the decode instead of cutting the
    // output short.
    bool put(std::uint8_t byte) {
        if (out_.size() >= limit_)
            return false;
        out_.push_back(byte);
        return true;
    }

    bool stored() {
        // Stored data starts on a byte boundary, so the rest of the current byte is dropped. Then
        // LEN and its one's complement NLEN follow as little-endian 16-bit values, and LEN bytes
        // are copied unchanged.
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
        if (at_ + 4 > size_)
            return false;
        const std::size_t length = static_cast<std::size_t>(data_[at_] | (data_[at_ + 1] << 8));
        const std::size_t complement = static_cast<std::size_t>(data_[at_ + 2] | (data_[at_ + 3] << 8));
        at_ += 4;
        if ((length ^ 0xFFFF) != complement || length > size_ - at_)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (!put(data_[at_ + i]))
                return false;
        at_ += length;
        return true;
    }

    bool fixed() {
        // These fixed lengths fill the literal code exactly and leave the distance code
        // incomplete, so buildCode cannot fail here and its result is not checked.
        std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
        for (std::size_t symbol = 0; symbol < kLiteralCodes; ++symbol)
            lengths[symbol] = symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
        for (std::size_t symbol = 0; symbol < kDistanceCodes; ++symbol)
            lengths[kLiteralCodes + symbol] = 5;
        Code literals, distances;
        buildCode(literals, lengths.data(), kLiteralCodes);
        buildCode(distances, lengths.data() + kLiteralCodes, kDistanceCodes);
        return codes(literals, distances);
    }

    bool dynamic() {
        // The header gives 257 to 288 literal/length lengths (more than 286 fails), 1 to 32
        // distance lengths (more than 30 fails) and 4 to 19 code-length lengths; any code-length
        // length that is not sent stays 0.
        const std::size_t literalCount = bits(5) + 257;
        const std::size_t distanceCount = bits(5) + 1;
        const std::size_t lengthCount = bits(4) + 4;
        if (failed_ || literalCount > 286 || distanceCount > kDistanceCodes)
            return false;
        std::array<std::uint8_t, 19> lengthLengths{};
        for (std::size_t i = 0; i < lengthCount; ++i)
            lengthLengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits(3));
        Code lengthCode;
        if (failed_ || !buildCode(lengthCode, lengthLengths.data(), lengthLengths.size()))
            return false;
        std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
        const std::size_t total = literalCount + distanceCount;
        // Literal and distance lengths are read as one run, so a repeat may carry over from the
        // literal lengths into the distance lengths. Symbols 0-15 are lengths, 16 repeats the
        // previous length 3-6 times, 17 writes 3-10 zeros and 18 writes 11-138 zeros. A repeat
        // that runs past the total fails.
        for (std::size_t i = 0; i < total;) {
            const int symbol = decode(lengthCode);
            if (symbol < 0)
                return false;
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            std::size_t times = 0;
            if (symbol == 16) {
                if (i == 0)
                    return false;
                repeated = lengths[i - 1];
                times = 3 + bits(2);
            } else {
                times = symbol == 17 ? 3 + bits(3) : 11 + bits(7);
            }
            if (failed_ || times > total - i)
                return false;
            while (times-- > 0)
                lengths[i++] = repeated;
        }
        if (lengths[256] == 0) // no end of block
            return false;
        Code literals, distances;
        if (!buildCode(literals, lengths.data(), literalCount) ||
            !buildCode(distances, lengths.data() + literalCount, distanceCount))
            return false;
        return codes(literals, distances);
    }

    // Symbols below 256 are literal bytes, 256 ends the block, and 257 and above give a length
    // followed by a distance code. Symbols 286 and 287 have no length entry and fail.
    bool codes(const Code& literals, const Code& distances) {
        for (;;) {
            const int symbol = decode(literals);
            if (symbol < 0)
                return false;
            if (symbol < 256) {
                if (!put(static_cast<std::uint8_t>(symbol)))
                    return false;
                continue;
            }
            if (symbol == 256)
                return true;
            const auto lengthIndex = static_cast<std::size_t>(symbol - 257);
            if (lengthIndex >= kLengthBase.size())
                return false;
            const std::size_t length = kLengthBase[lengthIndex] + bits(kLengthExtra[lengthIndex]);
            const int distanceSymbol = decode(distances);
            if (distanceSymbol < 0 || static_cast<std::size_t>(distanceSymbol) >= kDistanceCodes)
                return false;
            const auto distanceIndex = static_cast<std::size_t>(distanceSymbol);
            const std::size_t distance = kDistanceBase[distanceIndex] + bits(kDistanceExtra[distanceIndex]);
            if (failed_ || distance > out_.size())
                return false;
            // Bytes are copied one at a time, so a length longer than the distance repeats what
            // was just written: the output "ab" with length 5 and distance 2 becomes "abababa".
            for (std::size_t i = 0; i < length; ++i)
                if (!put(out_[out_.size() - distance]))
                    return false;
        }
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t limit_;
    std::size_t at_ = 0;
    int bit_ = 0;
    bool failed_ = false;
    Bytes out_;
};

} // namespace

std::optional<Bytes> inflate(const std::uint8_t* compressed, std::size_t size, std::size_t limit) {
    return Inflater(compressed, size, limit).run();
}

} // namespace vesk::pack
