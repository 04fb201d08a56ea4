#include "platform/files.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The file's first bytes up to the limit, across the reader's chunks, however high the limit.
TEST(ReadFileStartTest, GivesTheFirstBytesUpToTheLimit) {
    testing::TempFolder folder;
    std::string content;
    for (int i = 0; content.size() < 40000; ++i)
        content += std::to_string(i) + ",";
    const WideString path = fromUtf8(folder.write("data.bin", content).string());
    for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, std::size_t{16384}, std::size_t{16385},
                                    content.size() - 1, content.size(), std::size_t{1} << 40}) {
        const auto start = platform::readFileStart(path, limit);
        ASSERT_TRUE(start) << limit;
        EXPECT_EQ(*start, content.substr(0, limit)) << limit;
    }
    EXPECT_EQ(platform::readFileStart(path + u".missing", 10), std::nullopt);
}

} // namespace
} // namespace vesk
