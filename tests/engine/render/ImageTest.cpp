/*
 * Checks the image buffer, the PNG and JPEG decoders, and the saving and loading of picture files.
 * testPattern and encodeJpeg build inputs in memory, encodePng turns a picture into bytes, and
 * decodeImage must give back the same pixels, or nothing at all when the bytes are damaged. The
 * damaged inputs are edited copies of sound files or short byte lists written out by hand. The
 * file tests share a fixture that gives each test its own directory and removes it afterwards;
 * there loadImageFile is also held against a separate decode of the same file.
 */
#include "engine/render/Image.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace engine {
namespace {

// Every premultiplied value that can occur (colour <= alpha) survives
// premultiplied -> straight -> premultiplied, which is what a PNG round trip
// does.
TEST(PixelConversion, UnpremultiplyInvertsPremultiplyForEveryValidValue) {
    for (int a = 0; a <= 255; ++a) {
        for (int c = 0; c <= a; ++c) {
            // Green takes half of red so that two different colour values are tried under each
            // alpha; both stay at or below alpha, which keeps the pixel validly premultiplied.
            Color4B premultiplied{uint8_t(c), uint8_t(c / 2), 0, uint8_t(a)};
            ASSERT_EQ(premultiply(unpremultiply(premultiplied)), premultiplied) << a << " " << c;
        }
    }
    // 255 * 255 is the largest product of two 8-bit channels, so the whole input range is covered.
    // The expected value rounds to nearest: 127 gives 254 / 255 = 0, while 128 gives 255 / 255 =
    // 1.
    for (uint32_t x = 0; x <= 255 * 255; ++x) {
        ASSERT_EQ(divideBy255(x), (x + 127) / 255) << x;
    }
}

TEST(ImageBuffer, FillStoresPremultipliedAndReadsBackStraight) {
    Image image(3, 2);
    EXPECT_EQ(image.pixel(2, 1), (Color4B{0, 0, 0, 0}));
    // fill takes straight colour: 128 * 128 / 255 = 64.25 is stored as 64. Reading back, 64 * 255
    // / 128 = 127.5 must round up to 128 to match the colour that went in.
    image.fill({255, 128, 0, 128});
    EXPECT_EQ(image.pixel(1, 1), (Color4B{128, 64, 0, 128}));
    EXPECT_EQ(image.straightPixel(1, 1), (Color4B{255, 128, 0, 128}));
    // The in-memory byte order is R, G, B, A.
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{128, 64, 0, 128}));
    EXPECT_FALSE(image.isOpaque());
    image.fill({1, 2, 3, 255});
    EXPECT_TRUE(image.isOpaque());
    // Index 4 in a picture three wide is pixel (1, 1). isOpaque() has just answered true, so an
    // answer remembered from then would fail the next check.
    image.data()[4] = 0;  // writes through data() are seen by the opacity check
    EXPECT_FALSE(image.isOpaque());
    Image moved = std::move(image);
    EXPECT_EQ(moved.width(), 3);
    EXPECT_TRUE(image.empty());  // NOLINT(bugprone-use-after-move): no size without pixels
    // Reading a pixel of an empty image gives transparent black instead of touching memory.
    EXPECT_EQ(image.pixel(0, 0), (Color4B{0, 0, 0, 0}));
    EXPECT_TRUE(Image(0, 5).empty());
    EXPECT_TRUE(Image(-3, 5).empty());
}

// The opacity check looks at every pixel wherever the one translucent pixel
// lies: first, in a middle block, in the short last stretch.
TEST(ImageBuffer, OneTranslucentPixelAnywhereMakesTheImageTranslucent) {
    // The image has 300 pixels: 63 and 64 lie on either side of a multiple of 64, and 299 is the
    // very last, among the 44 left after four full groups of 64.
    for (size_t at : {size_t(0), size_t(63), size_t(64), size_t(130), size_t(299)}) {
        Image image(100, 3);
        image.fill({1, 2, 3, 255});
        ASSERT_TRUE(image.isOpaque());
        // Alpha 254 is one step below opaque, the smallest difference the check has to notice.
        image.data()[at] = packPixel({1, 2, 3, 254});
        EXPECT_FALSE(image.isOpaque()) << at;
    }
}

// Alpha climbs with the pixel's index from 0 at the first pixel to 255 at the last: in a 6 by 5
// picture the last is 29 * 255 / 29. A 1 by 1 picture would divide by zero. Colour channels wrap
// at 256, so x = 7 gives 280, stored as 24.
Image testPattern(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           {uint8_t(x * 40), uint8_t(y * 50), uint8_t(x * y * 7 + 3),
                            uint8_t((x + y * width) * 255 / (width * height - 1))});
        }
    }
    return image;
}

void expectSamePixels(const Image& actual, const Image& expected) {
    // Sizes come first so that the loops read both pictures within bounds. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(actual.width(), expected.width());
    ASSERT_EQ(actual.height(), expected.height());
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            ASSERT_EQ(actual.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(PngCodec, RoundTripKeepsEveryPixelAndAlpha) {
    Image original = testPattern(6, 5);
    std::vector<uint8_t> png = encodePng(original);
    ASSERT_FALSE(png.empty());
    std::optional<Image> decoded = decodeImage(png.data(), png.size());
    ASSERT_TRUE(decoded.has_value());
    expectSamePixels(*decoded, original);
    // Straight alpha in the file: an opaque-alpha corner reads back unchanged.
    EXPECT_EQ(decoded->straightPixel(5, 4), original.straightPixel(5, 4));
    // A picture without pixels has no PNG form, and the encoder says so with an empty vector.
    EXPECT_TRUE(encodePng(Image()).empty());
}

// Compresses tightly packed RGB rows, three bytes a pixel, into a JPEG held in memory. The rgb
// vector must hold at least width * height * 3 bytes.
std::vector<uint8_t> encodeJpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The standard libjpeg handler ends the process on a fatal error, so no error path is needed
    // below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // Given a null buffer, libjpeg allocates one itself with malloc and enlarges it as needed.
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    // TRUE keeps the quantisation tables within baseline limits, so the frame header is marked FF
    // C0, the marker the damaged-frame case searches for.
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
    // row.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last bytes and sets the final buffer and length, so both are read only
    // after this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + length);
    // jpeg_destroy_compress does not release the output buffer; it belongs to the caller.
    std::free(buffer);
    return out;
}

TEST(JpegCodec, DecodesOpaqueImageCloseToTheSource) {
    const int width = 16, height = 8;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {200, 40, 90});
    }
    std::vector<uint8_t> jpeg = encodeJpeg(width, height, rgb);
    std::optional<Image> decoded = decodeImage(jpeg.data(), jpeg.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width(), width);
    EXPECT_EQ(decoded->height(), height);
    EXPECT_TRUE(decoded->isOpaque());
    Color4B c = decoded->pixel(7, 3);
    // JPEG is lossy: colour conversion and quantisation may move a channel slightly even in a flat
    // picture, hence the tolerance of 4.
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 40, 4);
    EXPECT_NEAR(c.b, 90, 4);
}

TEST(ImageDecoding, IncompleteOrCorruptInputGivesNothing) {
    std::vector<uint8_t> png = encodePng(testPattern(8, 8));
    std::vector<uint8_t> rgb(24 * 24 * 3, 128);
    std::vector<uint8_t> jpeg = encodeJpeg(24, 24, rgb);
    // The undamaged JPEG must decode, otherwise the rejections below would prove nothing about the
    // damage.
    ASSERT_TRUE(decodeImage(jpeg.data(), jpeg.size()).has_value());

    auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
        // Without the minimum, resize would lengthen a short input with zero bytes.
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    };
    auto flip = [](std::vector<uint8_t> bytes, size_t at) {
        bytes[at] ^= 0x5A;
        return bytes;
    };
    // Keeps the first `keep` bytes and closes the file with an end marker, as
    // if its scan had been cut short.
    auto closedEarly = [](std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(keep);
        bytes.insert(bytes.end(), {0xFF, 0xD9});
        return bytes;
    };
    // Damaged compressed pixels under a CRC that matches them: the chunks
    // are sound, so only the decoder can tell.
    std::vector<uint8_t> badPixels = png;
    // The first chunk type sits at offset 12, after the 8-byte signature and a 4-byte length, so
    // the four bytes before i can be read from the start.
    for (size_t i = 12; i + 4 < badPixels.size(); ++i) {
        if (std::memcmp(&badPixels[i], "IDAT", 4) != 0) continue;
        size_t length = size_t(badPixels[i - 4]) << 24 | size_t(badPixels[i - 3]) << 16 |
                        size_t(badPixels[i - 2]) << 8 | badPixels[i - 1];
        // i + 4 is the first data byte; four further on is past the two-byte zlib header, inside
        // the deflate stream.
        badPixels[i + 4 + 4] ^= 0xFF;
        // A PNG chunk's CRC covers the type and the data but not the length field, hence length +
        // 4 bytes from i. It is stored big-endian right after the data.
        uint32_t crc = uint32_t(crc32(0L, &badPixels[i], uInt(length + 4)));
        for (int b = 0; b < 4; ++b)
            badPixels[i + 4 + length + size_t(b)] = uint8_t(crc >> (24 - 8 * b));
        break;
    }
    // The frame header claims five components where its length has room
    // for three.
    std::vector<uint8_t> badFrame = jpeg;
    for (size_t i = 0; i + 9 < badFrame.size(); ++i) {
        if (badFrame[i] == 0xFF && badFrame[i + 1] == 0xC0) {
            // After the two marker bytes come length (2), precision (1), height (2) and width (2),
            // which puts the component count at offset 9.
            badFrame[i + 9] = 5;
            break;
        }
    }
    // Start of frame, 8x8, one component with quantisation table 0.
    const std::vector<uint8_t> frame = {0xFF, 0xC1, 0x00, 0x0B, 0x08, 0x00, 0x08,
                                        0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
    // The segment length 0x43 is 67: two length bytes, one byte naming table 0, and the 64 entries
    // appended next.
    std::vector<uint8_t> undefinedTable = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    undefinedTable.insert(undefinedTable.end(), 64, 1);
    undefinedTable.insert(undefinedTable.end(), frame.begin(), frame.end());
    // A scan whose component takes Huffman tables 2 and 2, never defined.
    undefinedTable.insert(undefinedTable.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x22, 0x00,
                                                 0x3F, 0x00, 0x12, 0x34, 0x56, 0xFF, 0xD9});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The final 12 bytes of a PNG are the IEND chunk: length, type and CRC with no data. Offset 18
    // falls in the width field of the header chunk, and the last two bytes of a JPEG are its end
    // marker.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"png signature only", cut(png, 8)},
        {"png without IEND", cut(png, png.size() - 12)},
        {"png cut inside IDAT", cut(png, png.size() / 2)},
        {"png with a damaged IDAT byte", flip(png, png.size() - 20)},
        {"png with a damaged header", flip(png, 18)},
        {"png with damaged pixel data under a matching CRC", badPixels},
        {"jpeg without end marker", cut(jpeg, jpeg.size() - 2)},
        {"jpeg cut in half", cut(jpeg, jpeg.size() / 2)},
        {"jpeg start marker only", cut(jpeg, 3)},
        {"jpeg scan cut short before its end marker", closedEarly(jpeg, jpeg.size() * 2 / 3)},
        {"jpeg frame header disagreeing with its length", badFrame},
        {"jpeg huffman table of more than 256 codes",
         {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x03, 0x00, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9}},
        {"jpeg scan with an undefined huffman table", undefinedTable},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"gif header", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size()).has_value()) << c.name;
    }
    // A null pointer is refused even when the size claims there are bytes behind it.
    EXPECT_FALSE(decodeImage(nullptr, 10).has_value());
}

class ImageFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name together keep tests apart when several run at once, in one
        // process or in many.
        directory_ = std::filesystem::temp_directory_path() /
                     ("image-test-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
    }
    // Runs after a failed ASSERT in the test body as well, so no directory is left behind.
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::filesystem::path directory_;
};

TEST_F(ImageFileTest, SavedPngLoadsBackAndLeavesNoTemporaryFile) {
    Image original = testPattern(5, 4);
    std::string path = (directory_ / "picture.png").string();
    ASSERT_TRUE(savePng(testPattern(2, 2), path));
    ASSERT_TRUE(savePng(original, path));  // replaces the earlier file
    std::optional<Image> loaded = loadImageFile(path);
    ASSERT_TRUE(loaded.has_value());
    expectSamePixels(*loaded, original);
    size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(directory_))
        ++files;
    // A single directory entry shows that two saves left just the picture itself.
    EXPECT_EQ(files, 1u);
}

// The picture saved last is read back from memory only while its file still
// holds what was saved: the same pixels as decoding the file, even for a
// pixel that is not validly premultiplied; a file changed since reads as it
// now is.
TEST_F(ImageFileTest, ThePictureSavedLastReadsBackAsItsFileDecodes) {
    auto fileBytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    };
    auto overwrite = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before anyone reads it again.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    Image original = testPattern(37, 23);
    // Straight red would be 200 * 255 / 100 = 510, which does not fit a byte. The file therefore
    // cannot hold this pixel as memory does, and loading must give the file's version.
    original.data()[5] = packPixel({200, 10, 10, 100});  // colour above alpha
    std::string path = (directory_ / "saved.png").string();
    ASSERT_TRUE(savePng(original, path));
    // The second pass shows that a first load does not change what a later one returns.
    for (int read = 0; read < 2; ++read) {
        std::optional<Image> loaded = loadImageFile(path);
        ASSERT_TRUE(loaded.has_value());
        std::vector<uint8_t> bytes = fileBytes(path);
        std::optional<Image> decoded = decodeImage(bytes.data(), bytes.size());
        ASSERT_TRUE(decoded.has_value());
        expectSamePixels(*loaded, *decoded);
    }

    Image other = testPattern(6, 5);
    // The file is replaced without going through savePng, so a picture remembered from the save no
    // longer matches it.
    overwrite(path, encodePng(other));
    std::optional<Image> changed = loadImageFile(path);
    ASSERT_TRUE(changed.has_value());
    expectSamePixels(*changed, other);

    // Saving again makes original the last saved picture, so only a look at the shortened file can
    // reveal the missing byte.
    ASSERT_TRUE(savePng(original, path));
    std::vector<uint8_t> bytes = fileBytes(path);
    bytes.resize(bytes.size() - 1);
    overwrite(path, bytes);
    EXPECT_FALSE(loadImageFile(path).has_value());
}

TEST_F(ImageFileTest, FailuresAreReportedAndKeepTheOldFile) {
    std::string path = (directory_ / "kept.png").string();
    ASSERT_TRUE(savePng(testPattern(3, 3), path));
    // A refused save must leave the earlier file in place; the load two lines further down checks
    // that.
    EXPECT_FALSE(savePng(Image(), path));
    // Saving does not create missing directories; it reports failure.
    EXPECT_FALSE(savePng(testPattern(3, 3), (directory_ / "missing" / "x.png").string()));
    EXPECT_TRUE(loadImageFile(path).has_value());

    EXPECT_FALSE(loadImageFile((directory_ / "absent.png").string()).has_value());
    // A directory exists but is not a picture file, so it must fail like an absent one.
    EXPECT_FALSE(loadImageFile(directory_.string()).has_value());
    std::ofstream((directory_ / "empty.png").string()).close();
    EXPECT_FALSE(loadImageFile((directory_ / "empty.png").string()).has_value());
}

}  // namespace
}  // namespace engine
