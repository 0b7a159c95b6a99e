/*
 * Turns atlas text into pages and regions, and finds regions by name. The parser goes line by
 * line: a line without a colon opens a page or a region, depending on whether a page is expected,
 * and a line with one sets a field of the open region or, when none is open, the page's size.
 * Regions wait in a local list until the next page or the end of the text, when those without a
 * positive size are dropped and the rest move into the atlas.
 */
#include "engine/media/Atlas.h"

#include <charconv>

namespace engine {

namespace {

// Largest coordinate accepted: beyond any image the engine decodes.
constexpr int kLargestCoordinate = 1 << 20;

std::string_view trim(std::string_view s) {
    // Counting the carriage return as space lets files with Windows line ends read the same.
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// Comma-separated whole numbers; false when any is missing or not a number.
bool readIntegers(std::string_view text, int* out, int count) {
    // Numbers past count are ignored. On failure out may already be partly filled, so callers use
    // it only after true.
    for (int i = 0; i < count; ++i) {
        size_t comma = text.find(',');
        std::string_view field = trim(text.substr(0, comma));
        // std::from_chars accepts a minus sign but no plus.
        if (!field.empty() && field.front() == '+') field.remove_prefix(1);
        int value = 0;
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // The end test refuses trailing characters: "12px" stops at the p.
        if (field.empty() || error != std::errc() || end != field.data() + field.size())
            return false;
        if (value < -kLargestCoordinate || value > kLargestCoordinate) return false;
        out[i] = value;
        if (comma == std::string_view::npos) {
            if (i + 1 < count) return false;
            break;
        }
        text.remove_prefix(comma + 1);
    }
    return true;
}

// A value that does not read fails its branch's condition and matches no later key, so the region
// keeps what it had.
void applyRegionKey(AtlasRegion& region, std::string_view key, std::string_view value) {
    int v[4];
    if (key == "rotate") {
        if (value == "true")
            region.degrees = 90;
        else if (value == "false")
            region.degrees = 0;
        else if (readIntegers(value, v, 1)) {
            // Brings any turn into 0 to 359: -90 gives 270 and 450 gives 90. One that is not a
            // quarter turn, such as 45, is then ignored.
            int degrees = ((v[0] % 360) + 360) % 360;
            if (degrees % 90 == 0) region.degrees = degrees;
        }
    } else if (key == "xy" && readIntegers(value, v, 2)) {
        region.x = v[0];
        region.y = v[1];
    } else if (key == "size" && readIntegers(value, v, 2)) {
        region.width = v[0];
        region.height = v[1];
    } else if (key == "bounds" && readIntegers(value, v, 4)) {
        region.x = v[0];
        region.y = v[1];
        region.width = v[2];
        region.height = v[3];
    } else if (key == "orig" && readIntegers(value, v, 2)) {
        region.originalWidth = v[0];
        region.originalHeight = v[1];
    } else if (key == "offset" && readIntegers(value, v, 2)) {
        region.offsetX = v[0];
        region.offsetY = v[1];
    } else if (key == "offsets" && readIntegers(value, v, 4)) {
        // The offset comes first, then the original size: "1, 2, 30, 40" is offset 1, 2 in an
        // image of 30 by 40.
        region.offsetX = v[0];
        region.offsetY = v[1];
        region.originalWidth = v[2];
        region.originalHeight = v[3];
    } else if (key == "index" && readIntegers(value, v, 1)) {
        region.index = v[0];
    }
}

}  // namespace

Atlas Atlas::parse(std::string_view text) {
    Atlas atlas;
    std::vector<AtlasRegion> pending;
    bool pageExpected = true;
    // Points into pending, whose growth may move its elements, so it is set again after each push
    // and cleared with the list.
    AtlasRegion* region = nullptr;
    auto finishRegions = [&]() {
        for (auto& r : pending) {
            if (r.width <= 0 || r.height <= 0) continue;
            if (r.originalWidth <= 0 || r.originalHeight <= 0) {
                // Without a full original size the region counts as unstripped.
                r.originalWidth = r.width;
                r.originalHeight = r.height;
            }
            atlas.regions_.push_back(std::move(r));
        }
        pending.clear();
        region = nullptr;
    };

    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            // Nothing is closed yet: a key line that follows still goes to the open region, if
            // there is one, and cancels the wait for a page.
            pageExpected = true;
            if (end == text.size()) break;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (pageExpected) {
                // Must come before the new page's keys: it also clears region, or the page's size
                // would go to the last region of the page before.
                finishRegions();
                atlas.pages_.push_back({std::string(line), 0, 0});
                pageExpected = false;
            } else if (!atlas.pages_.empty()) {
                // Names that come before any page are skipped, as they would have no page index.
                pending.push_back({});
                region = &pending.back();
                region->name = std::string(line);
                region->page = static_cast<int>(atlas.pages_.size()) - 1;
            }
        } else {
            std::string_view key = trim(line.substr(0, colon));
            std::string_view value = trim(line.substr(colon + 1));
            if (region) {
                applyRegionKey(*region, key, value);
            } else if (!atlas.pages_.empty() && key == "size") {
                int v[2];
                // Both sides must be positive, or the page keeps the size it had.
                if (readIntegers(value, v, 2) && v[0] > 0 && v[1] > 0) {
                    atlas.pages_.back().width = v[0];
                    atlas.pages_.back().height = v[1];
                }
            }
            // A key line right after a blank line still belongs to the page.
            pageExpected = false;
        }
        if (end == text.size()) break;
    }
    // No page line follows the last regions, so they are moved over here.
    finishRegions();
    return atlas;
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
    // The pointer leads into the atlas's own list and is valid only as long as that list is.
    for (auto& region : regions_)
        if (region.name == name) return &region;
    return nullptr;
}

}  // namespace engine
