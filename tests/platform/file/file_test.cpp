// Files and folders by UTF-8 name: a Japanese name reaches the system as that name (on Windows
// through UTF-16; a plain fopen there makes a file of another name), and the executable's folder
// and the working folder are the ones the system has.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// ぺるみあ
const std::string kJapanese = "\xe3\x81\xba\xe3\x82\x8b\xe3\x81\xbf\xe3\x81\x82";

fs::path PathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }
std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A folder's name in one form, with its trailing separator or without.
fs::path FolderOf(const fs::path& path) { return (path / "").lexically_normal(); }

// A fresh folder of its own for each test, removed after it.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("perumia-file-test-" + std::to_string(random()));
        fs::create_directories(folder_);
        folderUtf8_ = Utf8Of(folder_) + "/";
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    std::string Contents(const std::string& path) {
        std::FILE* file = platform::OpenFile(path.c_str(), "rb");
        if (!file) return "(cannot open)";
        std::string text;
        char chunk[256];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
        std::fclose(file);
        return text;
    }

    // The names the system lists in the folder, in UTF-8.
    std::vector<std::string> Listed(const fs::path& folder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(Utf8Of(entry.path().filename()));
        return names;
    }

    fs::path folder_;
    std::string folderUtf8_;
};

TEST_F(FileTest, AJapaneseNameIsWrittenReadAndListedAsThatName) {
    const std::string path = folderUtf8_ + kJapanese + ".replay";
    std::FILE* file = platform::OpenFile(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_GE(std::fputs("perumia-replay 1\n", file), 0);
    std::fclose(file);

    EXPECT_EQ(Listed(folder_), std::vector<std::string>{kJapanese + ".replay"});
    EXPECT_EQ(Contents(path), "perumia-replay 1\n");
    std::FILE* again = platform::OpenFile(path.c_str(), "ab");
    ASSERT_NE(again, nullptr);
    std::fputs("more\n", again);
    std::fclose(again);
    EXPECT_EQ(Contents(path), "perumia-replay 1\nmore\n");
}

TEST_F(FileTest, AMissingFileDoesNotOpen) {
    EXPECT_EQ(platform::OpenFile((folderUtf8_ + kJapanese).c_str(), "rb"), nullptr);
    EXPECT_EQ(platform::OpenFile((folderUtf8_ + "no/such/folder/file").c_str(), "wb"), nullptr);
}

TEST_F(FileTest, ExistsAndRemoveTakeTheSameName) {
    const std::string path = folderUtf8_ + kJapanese + ".wav";
    EXPECT_FALSE(platform::FileExists(path.c_str()));
    EXPECT_FALSE(platform::RemoveFile(path.c_str()));
    std::ofstream(PathOf(path)) << "RIFF";
    EXPECT_TRUE(platform::FileExists(path.c_str()));
    EXPECT_TRUE(platform::RemoveFile(path.c_str()));
    EXPECT_FALSE(platform::FileExists(path.c_str()));
    EXPECT_TRUE(Listed(folder_).empty());
}

TEST_F(FileTest, EmptyIfRegularFileEmptiesAFileOpenedToAppend) {
    const std::string path = folderUtf8_ + kJapanese;
    std::ofstream(PathOf(path)) << "an older game";
    std::FILE* file = platform::OpenFile(path.c_str(), "ab");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(platform::EmptyIfRegularFile(file));
    std::fputs("this game", file);
    std::fclose(file);
    EXPECT_EQ(Contents(path), "this game");
}

// The working folder changes in these two: each puts it back.
class FolderTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        before_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(before_);
        FileTest::TearDown();
    }
    fs::path before_;
};

TEST_F(FolderTest, AbsolutePathJoinsTheWorkingFolder) {
    const fs::path inside = folder_ / PathOf(kJapanese);
    fs::create_directories(inside);
    platform::SetWorkingFolder(Utf8Of(inside));
    EXPECT_EQ(FolderOf(fs::current_path()), FolderOf(inside));
    EXPECT_EQ(PathOf(platform::AbsolutePath("game.log")), fs::current_path() / "game.log");
    EXPECT_EQ(PathOf(platform::AbsolutePath(kJapanese + ".png")), fs::current_path() / PathOf(kJapanese + ".png"));
    EXPECT_EQ(platform::AbsolutePath(""), "");

    // A relative name now opens in that folder.
    std::FILE* file = platform::OpenFile("data.txt", "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(Listed(inside), std::vector<std::string>{"data.txt"});
}

TEST_F(FolderTest, TheExecutablesFolderHoldsThisProgram) {
    const std::string folder = platform::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.back() == '/' || folder.back() == '\\') << folder;
    EXPECT_TRUE(PathOf(folder).is_absolute()) << folder;
#if defined(_WIN32)
    const char* program = "test_platform_file.exe";
#else
    const char* program = "test_platform_file";
#endif
    EXPECT_TRUE(platform::FileExists((folder + program).c_str())) << folder;

    // The game works in it from start to end: SetWorkingFolder takes it as it is given.
    platform::SetWorkingFolder(folder);
    EXPECT_EQ(FolderOf(fs::current_path()), FolderOf(PathOf(folder)));
}

// A file written whole: nothing of it is in the target's place until it is committed, a write
// given up leaves the file that was there as it was, and no part of it is left beside it.
TEST_F(FileTest, AWholeFileTakesTheTargetsPlaceOnlyOnceComplete) {
    const std::string target = folderUtf8_ + "shot.png";
    std::ofstream(target) << "before";
    struct Case {
        const char* what;
        bool commit;
        const char* after;
    } cases[] = {{"given up", false, "before"}, {"committed", true, "written"}};
    for (const Case& c : cases) {
        {
            platform::WholeFile whole(target.c_str());
            ASSERT_NE(whole.file(), nullptr) << c.what;
            std::fputs("written", whole.file());
            std::fflush(whole.file());
            EXPECT_EQ(Contents(target), "before") << c.what;  // not yet
            if (c.commit) {
                EXPECT_TRUE(whole.Commit()) << c.what;
            }
        }
        EXPECT_EQ(Contents(target), c.after) << c.what;
        EXPECT_EQ(Listed(folder_), std::vector<std::string>{"shot.png"}) << c.what;
    }
#if !defined(_WIN32)
    // Through a link, the file it names is replaced, and the link stays a link.
    const std::string link = folderUtf8_ + "link.png";
    fs::create_symlink(target, link);
    {
        platform::WholeFile whole(link.c_str());
        ASSERT_NE(whole.file(), nullptr);
        std::fputs("through the link", whole.file());
        EXPECT_TRUE(whole.Commit());
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(target), "through the link");
#endif
}

// While it is written a whole file has a name of its own beside the target, one a player can
// find ("TARGET.XXXXXX.part") and made afresh, so that two at once never share one; a file
// kept, or one whose rename fails, stays under that name with the target as it was.
TEST_F(FileTest, AWholeFileIsWrittenUnderANameOfItsOwnAndKeptWhereItCannotBePlaced) {
    const std::string target = folderUtf8_ + kJapanese + ".replay";
    std::ofstream(PathOf(target)) << "before";
    {
        platform::WholeFile one(target.c_str());
        platform::WholeFile two(target.c_str());
        ASSERT_NE(one.file(), nullptr);
        ASSERT_NE(two.file(), nullptr);
        for (const std::string& part : {one.temporary(), two.temporary()}) {
            ASSERT_EQ(part.size(), target.size() + 12) << part;
            EXPECT_EQ(part.substr(0, target.size() + 1), target + ".");
            EXPECT_EQ(part.substr(part.size() - 5), ".part");
            EXPECT_TRUE(platform::FileExists(part.c_str()));
        }
        EXPECT_NE(one.temporary(), two.temporary());
#if !defined(_WIN32)
        // The mode a new output gets: 0666 less the umask.
        const mode_t mask = umask(0);
        umask(mask);
        struct stat status;
        ASSERT_EQ(stat(one.temporary().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
#endif
    }
    EXPECT_EQ(Listed(folder_).size(), 1u);  // neither committed: both gone

    struct Case {
        const char* what;
        bool keep;          // Keep() rather than Commit()
        bool folderInPlace;  // a folder where the target was: the rename fails
        bool keepUnplaced;
        bool partLeft;
    } cases[] = {
        {"kept", true, false, false, true},
        {"unplaced, kept", false, true, true, true},
        {"unplaced, given up", false, true, false, false},
    };
    for (const Case& c : cases) {
        const std::string path = folderUtf8_ + c.what;
        std::ofstream(PathOf(path)) << "before";
        std::string part;
        {
            platform::WholeFile whole(path.c_str());
            ASSERT_NE(whole.file(), nullptr) << c.what;
            part = whole.temporary();
            std::fputs("written", whole.file());
            if (c.folderInPlace) {
                fs::remove(PathOf(path));
                fs::create_directories(PathOf(path + "/in"));
            }
            if (c.keep) {
                whole.Keep();
            } else {
                EXPECT_FALSE(whole.Commit(c.keepUnplaced)) << c.what;
            }
        }
        EXPECT_EQ(platform::FileExists(part.c_str()), c.partLeft) << c.what;
        if (c.partLeft) {
            EXPECT_EQ(Contents(part), "written") << c.what;
        }
        if (!c.folderInPlace) {
            EXPECT_EQ(Contents(path), "before") << c.what;
        }
    }
}

// Outside bytes in a message: bounded, and nothing but plain text reaches the terminal.
TEST(Quoted, KeepsTextPlainAndShort) {
    struct Case {
        const char* what;
        std::string text;
        size_t limit;
        const char* quoted;
    } cases[] = {
        {"plain", "K+c8", 24, "K+c8"},
        {"cut at the limit", std::string(30, 'a'), 24, "aaaaaaaaaaaaaaaaaaaaaaaa..."},
        {"an escape sequence", "\x1b[31mred", 24, "\\x1b[31mred"},
        {"a bell and a DEL",
         "a\x07"
         "b\x7f",
         24, "a\\x07b\\x7f"},
        {"a C1 control in UTF-8",
         "a\xc2\x9b"
         "b",
         24, "a\\xc2\\x9bb"},
        {"a byte that is no UTF-8",
         "a\xff"
         "b",
         24, "a\\xffb"},
        {"Japanese, kept", "\xe3\x81\xba\xe3\x82\x8b", 24, "\xe3\x81\xba\xe3\x82\x8b"},
        {"a character not split at the limit", "ab\xe3\x81\xba", 3, "ab\xe3\x81\xba"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::Quoted(c.text, c.limit), c.quoted) << c.what;
    const std::string longName = "/" + std::string(200, 'd') + "/game.replay";
    const std::string name = platform::QuotedName(longName);
    EXPECT_EQ(name.rfind("...", 0), 0u);
    EXPECT_LE(name.size(), 64u);
    EXPECT_EQ(name.substr(name.size() - 12), "/game.replay");
    EXPECT_EQ(platform::QuotedName("data/hit.wav"), "data/hit.wav");
}

}  // namespace
