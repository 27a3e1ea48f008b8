/*
 * Checks how a text file becomes the fixed table of key names, one line to an entry. The tests
 * write exact bytes to a temporary folder, let ReadKeyNames fill the table and compare the
 * entries, with unused ones expected to be empty. The last test takes the same path through the
 * constructor of the input service, which finds the file relative to the current folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "input/input.h"
#include "platform/headless/headless.h"

namespace {

namespace fs = std::filesystem;

class KeyNames : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::path(::testing::TempDir()) / ("keynames_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& bytes) {
        const fs::path path = dir / "diktochar.txt";
        // Binary mode keeps CR and LF as given, since the line rules depend on the exact bytes.
        // Each call replaces the file of the call before.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path.string();
    }

    fs::path dir;
    // Not initialised here; tests that look for empty entries fill it with a mark first.
    char names[kKeyNameCount][kKeyNameSize];
};

TEST_F(KeyNames, LineRules) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> want;  // entries from 0; all later ones must be empty
    };
    const std::string x31(31, 'x');
    // A lead byte such as 0x82 takes the next character with it, even a line break, so "\x82\nB"
    // stays one entry. CR LF is joined into one LF before that rule applies. A long line keeps 31
    // characters and the rest is skipped, but pairs still count in the skipped part: the break
    // after "yy\x82" does not end the line, so "zz" is dropped too.
    const Case cases[] = {
        {"one line", "A\n", {"A"}},
        {"no final break", "A\nB", {"A", "B"}},
        {"empty lines", "A\n\nB\n", {"A", "", "B"}},
        {"lead byte before LF", "\x82\nB\nC\n", {"\x82\nB", "C"}},
        {"lead byte alone on its line", "\x82\n\n", {"\x82\n"}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"lead byte before CR LF", "\x82\r\nB\r\nC\r\n", {"\x82\nB", "C"}},
        {"lone CR", "A\rB\r", {"A", "B"}},
        {"lone CR after lead byte", "\x81\rB\n", {"\x81\rB"}},
        {"double-byte name", "\x83\x41\x83\x43\n", {"\x83\x41\x83\x43"}},
        {"long line", std::string(40, 'x') + "\nB\n", {x31, "B"}},
        {"long line ends after lead byte", x31 + "yy\x82\nzz\nB\n", {x31, "B"}},
    };
    for (const Case& c : cases) {
        // The marks show up any entry that the reader fails to write.
        std::memset(names, '?', sizeof names);
        ReadKeyNames(Write(c.file).c_str(), names);
        for (int e = 0; e < kKeyNameCount; ++e) {
            const std::string want = e < static_cast<int>(c.want.size()) ? c.want[e] : "";
            ASSERT_EQ(std::string(names[e]), want) << c.what << ", entry " << e;
            ASSERT_LT(std::strlen(names[e]), 32u);
        }
    }
}

TEST_F(KeyNames, StopsAfterTheLastEntry) {
    std::string file;
    // More lines than the table has entries. The reader must stop by itself, because another row
    // would be written past the end of the array.
    for (int i = 0; i < 300; ++i) {
        file += 'K';
        file += std::to_string(i);
        file += '\n';
    }
    ReadKeyNames(Write(file).c_str(), names);
    EXPECT_STREQ(names[0], "K0");
    EXPECT_STREQ(names[275], "K275");
}

TEST_F(KeyNames, MissingFileLeavesEveryEntryEmpty) {
    std::memset(names, '?', sizeof names);
    ReadKeyNames((dir / "absent.txt").c_str(), names);
    for (int e = 0; e < kKeyNameCount; ++e) ASSERT_EQ(names[e][0], 0) << e;
}

// A file of the largest size is read; one byte more and it is refused unread, as a missing one.
TEST_F(KeyNames, AFileLargerThanATableCanBeIsRefused) {
    for (const uint64_t size : {kMaxKeyNameFileBytes, kMaxKeyNameFileBytes + 1}) {
        std::string file = "A\n";
        // The padding forms one huge second line, so a file that is read gives "A" and then 31
        // times z.
        file.resize(static_cast<size_t>(size), 'z');
        std::memset(names, '?', sizeof names);
        ReadKeyNames(Write(file).c_str(), names);
        EXPECT_STREQ(names[0], size <= kMaxKeyNameFileBytes ? "A" : "") << size;
        EXPECT_STREQ(names[1], size <= kMaxKeyNameFileBytes ? std::string(31, 'z').c_str() : "") << size;
        for (int e = 2; e < kKeyNameCount; ++e) ASSERT_EQ(names[e][0], 0) << size << ", entry " << e;
    }
}

// The service reads the table from the game's folder when it is built.
TEST_F(KeyNames, ServiceReadsTheTableFromTheGameFolder) {
    fs::create_directories(dir / "data" / "commons");
    std::FILE* f = std::fopen((dir / "data" / "commons" / "diktochar.txt").c_str(), "wb");
    // The first line is empty, so entry 0 is empty and ESC lands in entry 1.
    std::fputs("\r\nESC\r\n1\r\n", f);
    std::fclose(f);
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is changed only while the constructor
    // runs and put back before the checks and the removal of the folder.
    fs::current_path(dir);
    platform::HeadlessBackend backend;
    platform::InstallBackend(&backend);
    Cinput* input = new Cinput();
    fs::current_path(previous);
    EXPECT_STREQ(input->keyNames[0], "");
    EXPECT_STREQ(input->keyNames[1], "ESC");
    EXPECT_STREQ(input->keyNames[2], "1");
    EXPECT_STREQ(input->keyNames[3], "");
    delete input;
}

}  // namespace
