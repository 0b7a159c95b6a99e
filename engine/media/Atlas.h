#pragma once
// Atlas: the text atlas of a skeleton - pages (an image file each) and the
// named regions packed into them.
//
// A page starts with its image file name (at the start of the file or after
// a blank line), followed by "key: value" lines (size, format, filter,
// repeat). Each later line without a colon names a region, whose "key:
// value" lines follow: rotate, xy, size, orig, offset, index (or the
// compact bounds and offsets). Unknown keys and lines that do not read are
// skipped, so parsing never fails; a region that lost its size is dropped.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AtlasPage {
    std::string name;  // image file name
    int width = 0;     // as declared; 0 when not given
    int height = 0;
};

struct AtlasRegion {
    std::string name;
    int page = 0;
    // Top-left corner in the page image (pixels, y down).
    int x = 0;
    int y = 0;
    // The packed image as it was before any turn for packing.
    int width = 0;
    int height = 0;
    // The image before blank borders were stripped, and where the packed
    // part sits in it (from its bottom-left corner).
    int originalWidth = 0;
    int originalHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    // Counter-clockwise turn of the region in the page: 0, 90, 180 or 270.
    int degrees = 0;
    int index = -1;
};

class Atlas {
  public:
    static Atlas parse(std::string_view text);

    const std::vector<AtlasPage>& pages() const { return pages_; }
    const std::vector<AtlasRegion>& regions() const { return regions_; }
    // The first region of that name, or null.
    const AtlasRegion* findRegion(std::string_view name) const;

  private:
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
};

}  // namespace engine
