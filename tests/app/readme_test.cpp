// The README's table of screens and activities against the code: every
// activity code appears once, its "Built" column says whether the
// code-to-class table can make it, and every source it names exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "engine/render/Image.h"
#include "framework/ActivityRegistry.h"

namespace {

// Holds the README to the code in two passes over the same file. The first walks the screen table
// line by line, splits each row into five cells and sets them against the disk and
// ActivityRegistry, gathering codes so that gaps show at the end. The second searches the whole
// text for picture links and opens each target. Both find the repository root from the fixtures
// path, so the working directory does not matter.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    std::stringstream in(row);
    std::string cell;
    // A row that ends in its closing bar gives no extra cell, since nothing is left to read: "| a
    // | b |" yields "a" and "b". Anything after that bar, even a space, would count as one more
    // cell and fail the five-cell check.
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) {
        size_t first = cell.find_first_not_of(' ');
        size_t last = cell.find_last_not_of(' ');
        cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    return cells;
}

std::string unquoted(const std::string& text) {
    return text.size() > 2 && text.front() == '`' ? text.substr(1, text.size() - 2) : text;
}

TEST(Readme, TheScreenTableMatchesTheCodeToClassTable) {
    const std::filesystem::path root =
        std::filesystem::path(ZESTORA_TEST_FIXTURES).parent_path().parent_path();
    std::ifstream readme(root / "README.md");
    ASSERT_TRUE(readme) << "README.md not found under " << root;

    std::map<int, std::string> rows;  // activity code -> class
    std::string line;
    bool inTable = false;
    while (std::getline(readme, line)) {
        if (line.rfind("| What | Class | Code | Source | Built |", 0) == 0) {
            inTable = true;
            continue;
        }
        // Lines before the header and the dashed rule under it are passed over; the first line
        // after them that does not start with a bar ends the table.
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.empty() || line[0] != '|') break;
        const auto cells = cellsOf(line);
        ASSERT_EQ(cells.size(), 5u) << line;
        const std::string className = unquoted(cells[1]);
        const std::string source = unquoted(cells[3]);
        const bool built = cells[4] == "yes";
        EXPECT_TRUE(built || cells[4] == "not yet") << line;
        // This holds both ways: a "not yet" row fails as soon as its source file appears, so the
        // column must change with the code.
        EXPECT_EQ(std::filesystem::exists(root / source), built) << source;
        // A row without a code still has its source checked, but has nothing to look up in the
        // registry.
        if (cells[2].empty()) continue;
        const int code = std::stoi(cells[2]);
        EXPECT_FALSE(rows.count(code)) << "code " << code << " twice";
        rows[code] = className;
        const ActivityEntry* entry = ActivityRegistry::find(code);
        EXPECT_EQ(entry != nullptr, built) << className;
        if (entry) {
            EXPECT_EQ(entry->className, className);
        }
    }
    ASSERT_TRUE(inTable) << "no screen table in the README";
    for (int code = kFireSafty; code <= kFruitView; ++code)
        EXPECT_TRUE(rows.count(code)) << "activity code " << code << " has no row";
}

// Every picture the README shows is in the repository and is a picture.
TEST(Readme, EveryPictureItShowsIsThere) {
    const std::filesystem::path root =
        std::filesystem::path(ZESTORA_TEST_FIXTURES).parent_path().parent_path();
    std::ifstream readme(root / "README.md");
    ASSERT_TRUE(readme);
    std::stringstream whole;
    whole << readme.rdbuf();
    const std::string text = whole.str();
    size_t pictures = 0;
    for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2)) {
        size_t open = text.rfind('[', at);
        // Only "![alt](path)" counts; a plain link has no '!' before its bracket. The test for 0
        // keeps open - 1 inside the text.
        if (open == 0 || open == std::string::npos || text[open - 1] != '!') continue;
        std::string path = text.substr(at + 2, text.find(')', at) - at - 2);
        SCOPED_TRACE(path);
        ++pictures;
        std::ifstream file(root / path, std::ios::binary);
        ASSERT_TRUE(file) << "missing";
        // Zero-filled, so a file shorter than eight bytes cannot match the signature.
        char signature[8] = {};
        file.read(signature, sizeof signature);
        EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        file.seekg(0);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
        auto image = engine::decodeImage(bytes.data(), bytes.size());
        ASSERT_TRUE(image) << "not a readable picture";
        EXPECT_EQ(image->width(), 1024);
    }
    // Without a minimum, a search that matched nothing would pass.
    EXPECT_GE(pictures, 4u);
}

}  // namespace
