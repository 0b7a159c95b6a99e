/*
 * Exercises look-up, reading, writing and clean-up on real temporary folders. A look-up tries the
 * search paths in the order they were added, then the asset root, and gives a full path or an
 * empty string. That result can go straight to the readers, which answer an empty path with no
 * value. Writing replaces a file in one piece, and a separate sweep removes temporary files that
 * an interrupted write left in the writable folder.
 */
#include "engine/services/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/TempFolder.h"

namespace engine {
namespace {

using kit::readBytes;
using TemporaryFolder = kit::TempFolder;
using kit::writeBytes;

// An asset root with a file in several places, to show which one wins.
class FileSystemSearch : public ::testing::Test {
  protected:
    // Both.png lies in three places, so the path returned tells which one won. Folder.png is a
    // directory with a picture's name, there to show that existing is not enough.
    void SetUp() override {
        writeBytes(root.file("Resources/hd/Both.png"), "hd");
        writeBytes(root.file("Resources/Both.png"), "resources");
        writeBytes(root.file("Resources/Only.png"), "only");
        writeBytes(root.file("Both.png"), "root");
        writeBytes(root.file("RootOnly.png"), "root only");
        std::filesystem::create_directories(root.file("Resources/Folder.png"));
        writeBytes(elsewhere.file("Elsewhere.png"), "elsewhere");
    }
    TemporaryFolder root;
    // Lies outside the root, for absolute search paths and absolute names.
    TemporaryFolder elsewhere;
    TemporaryFolder data;
};

TEST_F(FileSystemSearch, SearchPathsInTheOrderAddedThenTheRoot) {
    FileSystem files(root.path(), data.path());
    // With no search path added, the root alone answers.
    EXPECT_EQ(files.fullPathForFilename("Both.png"), root.file("Both.png"));

    files.addSearchPath("Resources/hd");
    files.addSearchPath("Resources");
    files.addSearchPath(elsewhere.path());
    files.addSearchPath("Resources/hd");  // already there: keeps its place
    struct Case {
        const char* name;
        std::string expected;
    };
    // Relative search paths are taken from the root, absolute ones as they stand. A name may
    // contain folders: "hd/Both.png" isn't under Resources/hd and is found through the second
    // path, Resources.
    const std::vector<Case> table = {
        {"Both.png", root.file("Resources/hd/Both.png")},
        {"Only.png", root.file("Resources/Only.png")},
        {"Elsewhere.png", elsewhere.file("Elsewhere.png")},
        {"RootOnly.png", root.file("RootOnly.png")},
        {"hd/Both.png", root.file("Resources/hd/Both.png")},
        {"Missing.png", ""},
        {"Folder.png", ""},  // not a regular file
        {"", ""},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(files.fullPathForFilename(row.name), row.expected);
    }
    // Four calls but three paths, because the repeated one is not added again.
    EXPECT_EQ(files.searchPaths().size(), 3u);
}

TEST_F(FileSystemSearch, AbsoluteNamesAreTakenAsTheyAre) {
    FileSystem files(root.path(), data.path());
    files.addSearchPath("Resources");
    EXPECT_EQ(files.fullPathForFilename(elsewhere.file("Elsewhere.png")),
              elsewhere.file("Elsewhere.png"));
    // Only.png exists under Resources, but an absolute name is not searched for by its last part.
    EXPECT_EQ(files.fullPathForFilename(elsewhere.file("Only.png")), "");
    EXPECT_EQ(files.fullPathForFilename(root.file("Resources/Folder.png")), "");
}

TEST_F(FileSystemSearch, ReadingGivesTheBytesOrNothing) {
    FileSystem files(root.path(), data.path());
    // The length is given because the text starts with a zero byte, which would otherwise end it
    // at once. Together with 0xff and the newline it shows that nothing is cut or converted.
    const std::string binary("\0\x01\xff\n", 4);
    writeBytes(root.file("Binary.bin"), binary);

    auto bytes = files.readFile(files.fullPathForFilename("Binary.bin"));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), binary);
    EXPECT_EQ(files.readText(root.file("RootOnly.png")), "root only");

    writeBytes(root.file("Empty.txt"), "");
    // An empty file gives a value that is empty, unlike the failures below, which give no value at
    // all.
    EXPECT_EQ(files.readText(root.file("Empty.txt")), "");
    for (const std::string& path :
         {root.file("Missing.png"), root.file("Resources/Folder.png"), std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(files.readFile(path).has_value());
        EXPECT_FALSE(files.readText(path).has_value());
    }
}

TEST(FileSystem, TheWritableFolderIsCreatedAndNamesFilesInIt) {
    TemporaryFolder base;
    // Neither level exists yet, so the constructor has to create the parent as well.
    const std::string folder = base.file("data/player");
    FileSystem files(base.path(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(files.writablePath("settings.json"), folder + "/settings.json");
}

TEST(FileSystem, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    TemporaryFolder folder;
    const std::string path = folder.file("picture.png");
    writeBytes(path, "old picture");
    const std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xff};
    ASSERT_TRUE(FileSystem::writeFileAtomically(path, bytes));
    EXPECT_EQ(readBytes(path), std::string(bytes.begin(), bytes.end()));
    // Writing no bytes is a valid write: it leaves an empty file rather than the former content.
    ASSERT_TRUE(FileSystem::writeFileAtomically(path, {}));
    EXPECT_EQ(readBytes(path), "");
    // The listing would show a temporary file left behind by either write.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"picture.png"});

    // A file may not replace a folder: the write fails, the folder and its
    // content stay, and the temporary file is gone.
    std::filesystem::create_directory(folder.file("taken"));
    writeBytes(folder.file("taken/inside"), "kept");
    EXPECT_FALSE(FileSystem::writeFileAtomically(folder.file("taken"), bytes));
    EXPECT_EQ(readBytes(folder.file("taken/inside")), "kept");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"picture.png", "taken"}));
    // An empty path is reported as a failure, like the folder above.
    EXPECT_FALSE(FileSystem::writeFileAtomically("", bytes));
}

// A run killed between writing a temporary file and renaming it leaves the
// temporary behind; the next start sweeps exactly those.
TEST(FileSystem, StartUpSweepsOnlyStaleTemporaryFilesOfTheWritableFolder) {
    namespace fs = std::filesystem;
    TemporaryFolder folder;
    struct Case {
        const char* name;
        bool swept;
    };
    // A name is swept when something stands before ".tmp-" and exactly six letters or digits
    // follow to the end. The marker is matched in lower case only, while the six may mix cases, as
    // in Ab3xY9.
    const std::vector<Case> table = {
        {"settings.json.tmp-Ab3xY9", true},
        {"Zestora.png.tmp-000000", true},
        {"settings.json", false},
        {"settings.json.corrupt", false},
        {"notes.tmp-12345", false},    // five, not six
        {"notes.tmp-1234567", false},  // seven
        {"notes.tmp-12_45!", false},   // not letters and digits
        {".tmp-ABCDEF", false},        // no name before it
        {"notes.TMP-ABCDEF", false},
    };
    for (const Case& row : table)
        writeBytes(folder.file(row.name), "x");
    // Not plain files directly in the folder: never touched.
    fs::create_directory(folder.file("folder.tmp-ABCDEF"));
    // The sweep doesn't go down into subfolders, even for a name that fits.
    writeBytes(folder.file("inner/settings.json.tmp-ABCDEF"), "x");
    TemporaryFolder elsewhere;
    writeBytes(elsewhere.file("outside.tmp-ABCDEF"), "x");
    // The link's name fits and it points to a regular file, so the sweep has to judge the link
    // itself rather than what it leads to.
    fs::create_symlink(elsewhere.file("outside.tmp-ABCDEF"), folder.file("link.tmp-ABCDEF"));

    FileSystem files(folder.path(), folder.path());
    // The two rows marked true. Had the constructor swept them already, this call would have
    // counted 0.
    EXPECT_EQ(files.removeStaleTemporaryFiles(), 2u);
    for (const Case& row : table)
        EXPECT_EQ(fs::exists(folder.file(row.name)), !row.swept) << row.name;
    EXPECT_TRUE(fs::is_directory(folder.file("folder.tmp-ABCDEF")));
    EXPECT_TRUE(fs::exists(folder.file("inner/settings.json.tmp-ABCDEF")));
    // is_symlink looks at the link without following it; the next check makes sure its target
    // survived too.
    EXPECT_TRUE(fs::is_symlink(folder.file("link.tmp-ABCDEF")));
    EXPECT_TRUE(fs::exists(elsewhere.file("outside.tmp-ABCDEF")));

    // Without a writable folder there is nothing of the game's to sweep.
    EXPECT_EQ(FileSystem(folder.path(), "").removeStaleTemporaryFiles(), 0u);
}

}  // namespace
}  // namespace engine
