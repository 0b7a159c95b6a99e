#include "engine/render/Image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "engine/services/FileSystem.h"

// Sections: pixel conversions, Image, container checks (PNG chunks, JPEG
// markers), decoding, PNG encoding, saving.

namespace engine {

// --- pixel conversions ----------------------------------------------------

Color4B premultiply(Color4B c) {
    if (c.a == 255) return c;
    return {uint8_t(divideBy255(c.r * c.a)), uint8_t(divideBy255(c.g * c.a)),
            uint8_t(divideBy255(c.b * c.a)), c.a};
}

Color4B unpremultiply(Color4B c) {
    if (c.a == 255) return c;
    if (c.a == 0) return {0, 0, 0, 0};
    auto channel = [a = uint32_t(c.a)](uint8_t v) {
        return uint8_t(std::min<uint32_t>(255, (v * 255u + a / 2) / a));
    };
    return {channel(c.r), channel(c.g), channel(c.b), c.a};
}

// --- Image ------------------------------------------------------------------

Image::Image(int width, int height) {
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), 0);
    opacity_ = Opacity::Translucent;
}

Color4B Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    return unpackPixel(pixels_[size_t(y) * size_t(width_) + size_t(x)]);
}

Color4B Image::straightPixel(int x, int y) const {
    return unpremultiply(pixel(x, y));
}

void Image::setPixel(int x, int y, Color4B straightColor) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y) * size_t(width_) + size_t(x)] = packPixel(premultiply(straightColor));
    forgetPixels();
}

void Image::fill(Color4B straightColor) {
    // A block at a time: several times faster than std::fill's one pixel.
    constexpr size_t kBlock = 64;
    uint32_t block[kBlock];
    std::fill(block, block + kBlock, packPixel(premultiply(straightColor)));
    const size_t count = pixels_.size();
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock)
        std::memcpy(pixels_.data() + i, block, sizeof block);
    std::fill(pixels_.begin() + std::ptrdiff_t(i), pixels_.end(), block[0]);
    forgetPixels();
    opacity_ = (straightColor.a == 255 && !empty()) ? Opacity::Opaque : Opacity::Translucent;
}

const Image::RowRuns* Image::rowRuns() const {
    using Kind = RowRuns::Kind;
    if (runs_ || empty()) return runs_.get();
    if (++runRequests_ < 2) return nullptr;
    auto table = std::make_shared<RowRuns>();
    table->first.reserve(size_t(height_) + 1);
    std::vector<RowRuns::Run> raw;
    for (int y = 0; y < height_; ++y) {
        table->first.push_back(uint32_t(table->runs.size()));
        const uint32_t* p = pixels_.data() + size_t(y) * size_t(width_);
        raw.clear();
        for (int x = 0; x < width_; ++x) {
            Kind kind = p[x] >> 24 == 255 ? Kind::Opaque : p[x] == 0 ? Kind::Clear : Kind::Mixed;
            if (!raw.empty() && raw.back().kind == kind)
                ++raw.back().count;
            else
                raw.push_back({x, 1, kind});
        }
        // Blending an opaque or a clear pixel gives what copying or skipping
        // it would, so short runs may join the mixed ones.
        for (RowRuns::Run run : raw) {
            if (run.count < RowRuns::kShortestRun) run.kind = Kind::Mixed;
            auto& runs = table->runs;
            if (runs.size() > table->first.back() && runs.back().kind == run.kind)
                runs.back().count += run.count;
            else
                runs.push_back(run);
        }
    }
    table->first.push_back(uint32_t(table->runs.size()));
    runs_ = std::move(table);
    return runs_.get();
}

bool Image::isOpaque() const {
    if (opacity_ == Opacity::Unknown) {
        // A block at a time, stopping at the first block that holds a pixel
        // that is not opaque: a translucent picture mostly shows one early.
        constexpr size_t kBlock = 64;
        const uint32_t* p = pixels_.data();
        const size_t count = pixels_.size();
        uint32_t all = empty() ? 0 : 0xFFFFFFFFu;
        size_t i = 0;
        for (; i + kBlock <= count && (all >> 24) == 255; i += kBlock)
            for (size_t j = 0; j < kBlock; ++j)
                all &= p[i + j];
        for (; i < count && (all >> 24) == 255; ++i)
            all &= p[i];
        opacity_ = (all >> 24) == 255 ? Opacity::Opaque : Opacity::Translucent;
    }
    return opacity_ == Opacity::Opaque;
}

// --- container checks -------------------------------------------------------
// The decoders stop once they have the pixels and may take a file cut short
// after its last pixel, so the container is walked here first: a file that
// was cut short while being written must not show up as a half-grey picture.

namespace {

constexpr std::array<uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t readBigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

bool isPng(const uint8_t* bytes, size_t size) {
    return size >= pngSignature.size() &&
           std::equal(pngSignature.begin(), pngSignature.end(), bytes);
}

bool isJpeg(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// Every chunk complete with a correct CRC, IHDR first, up to IEND.
bool pngIsComplete(const uint8_t* bytes, size_t size) {
    size_t position = pngSignature.size();
    bool first = true;
    while (size - position >= 12) {
        uint32_t length = readBigEndian32(bytes + position);
        if (length > 0x7FFFFFFFu || size - position - 12 < length) return false;
        const uint8_t* type = bytes + position + 4;
        if (first && std::memcmp(type, "IHDR", 4) != 0) return false;
        first = false;
        uLong crc = crc32(0L, type, uInt(length) + 4);
        if (crc != readBigEndian32(type + 4 + length)) return false;
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        position += 12 + size_t(length);
    }
    return false;
}

// Walks the marker segments and the entropy-coded data after each scan up
// to the end-of-image marker.
bool jpegIsComplete(const uint8_t* bytes, size_t size) {
    size_t position = 2;
    bool sawScan = false;
    while (position < size) {
        if (bytes[position] != 0xFF) return false;
        while (position < size && bytes[position] == 0xFF)
            ++position;
        if (position >= size) return false;
        uint8_t marker = bytes[position++];
        if (marker == 0xD9) return sawScan;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (size - position < 2) return false;
        size_t length = size_t(bytes[position]) << 8 | bytes[position + 1];
        if (length < 2 || size - position < length) return false;
        position += length;
        if (marker != 0xDA) continue;
        sawScan = true;
        // Entropy-coded data: 0xFF is followed by a stuffed 0x00 or a restart
        // marker; any other marker ends the scan.
        for (;;) {
            const void* found = std::memchr(bytes + position, 0xFF, size - position);
            if (found == nullptr) return false;
            position = size_t(static_cast<const uint8_t*>(found) - bytes);
            if (position + 1 >= size) return false;
            uint8_t next = bytes[position + 1];
            if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
                position += (next == 0xFF) ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return false;
}

}  // namespace

// --- decoding ---------------------------------------------------------------

namespace {

bool acceptableSize(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= uint64_t(maximumImageDimension) &&
           height <= uint64_t(maximumImageDimension);
}

// libpng's own reader, through its simplified interface: it keeps its error
// handling (and its jump buffer) to itself and reports any failure as 0.
std::optional<Image> decodePng(const uint8_t* bytes, size_t size) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes, size)) {
        png_image_free(&png);
        return std::nullopt;
    }
    if (!acceptableSize(png.width, png.height)) {
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    // Pictures are sRGB: a 16-bit file without colour-space chunks is
    // narrowed as such, not taken for linear light.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    Image image(int(png.width), int(png.height));
    // Straight RGBA bytes are read straight into the pixels and premultiplied
    // in place; a failure part way leaves nothing behind.
    if (!png_image_finish_read(&png, nullptr, image.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    png_image_free(&png);
    uint32_t* pixels = image.data();
    for (size_t i = 0, n = size_t(image.width()) * size_t(image.height()); i < n; ++i)
        pixels[i] = packPixel(premultiply(unpackPixel(pixels[i])));
    return image;
}

// libjpeg reports errors through error_exit, which must not return: it
// jumps back to decodeJpeg's setjmp. Warnings (damaged scan data that the
// library would paper over with grey) count as errors too, so a damaged
// file never shows as a half-decoded picture.
struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void jpegEmitMessage(j_common_ptr info, int level) {
    if (level < 0) jpegErrorExit(info);
}

void jpegOutputMessage(j_common_ptr) {}

// A progressive file can hold any number of scans, each one a full pass
// over the coefficients: a small file must not keep the decoder busy.
constexpr int maximumJpegScans = 256;
// The largest allowed picture fits well under this; a hostile header that
// asks for more is refused rather than allocated.
constexpr long maximumJpegMemory = 1024L * 1024 * 1024;

void jpegProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > maximumJpegScans) jpegErrorExit(info);
}

// Decodes into *out; false on any error. Everything that outlives a jump is
// reached through pointers into the caller's frame, and nothing with a
// destructor is created between setjmp and the last possible jump.
bool decodeJpegInto(const uint8_t* bytes, size_t size, std::optional<Image>* out,
                    jpeg_decompress_struct* info, JpegErrorManager* errors,
                    jpeg_progress_mgr* progress) {
    info->err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = jpegErrorExit;
    errors->manager.emit_message = jpegEmitMessage;
    errors->manager.output_message = jpegOutputMessage;
    if (setjmp(errors->jump)) return false;

    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = maximumJpegMemory;
    progress->progress_monitor = jpegProgress;
    info->progress = progress;
    jpeg_mem_src(info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    if (!acceptableSize(info->image_width, info->image_height)) return false;
    info->out_color_space = JCS_EXT_RGBA;
    if (!jpeg_start_decompress(info)) return false;
    if (info->output_components != 4 || !acceptableSize(info->output_width, info->output_height))
        return false;
    out->emplace(int(info->output_width), int(info->output_height));
    Image& image = **out;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(image.row(int(info->output_scanline)));
        if (jpeg_read_scanlines(info, &row, 1) != 1) return false;
    }
    return jpeg_finish_decompress(info) == TRUE;
}

std::optional<Image> decodeJpeg(const uint8_t* bytes, size_t size) {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    std::optional<Image> image;
    bool decoded = decodeJpegInto(bytes, size, &image, &info, &errors, &progress);
    jpeg_destroy_decompress(&info);
    // Every pixel is opaque (alpha 255 from the decoder), so the bytes are
    // already premultiplied.
    if (!decoded) return std::nullopt;
    return image;
}

}  // namespace

std::optional<Image> decodeImage(const uint8_t* bytes, size_t size) {
    if (bytes == nullptr || size == 0 || size > size_t(INT_MAX)) return std::nullopt;
    if (isPng(bytes, size)) {
        if (!pngIsComplete(bytes, size)) return std::nullopt;
        return decodePng(bytes, size);
    }
    if (isJpeg(bytes, size)) {
        if (!jpegIsComplete(bytes, size)) return std::nullopt;
        return decodeJpeg(bytes, size);
    }
    return std::nullopt;
}

namespace {

// The picture saved last, as its file reads back: a picture is often shown
// right after it is saved (and again later), and decoding the file would
// give these same pixels. Used only while the file still holds these bytes.
struct SavedPicture {
    std::string path;
    std::vector<uint8_t> bytes;
    Image image;
};

std::mutex savedPictureMutex;
SavedPicture savedPicture;

}  // namespace

std::optional<Image> loadImageFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    std::streamoff length = file.tellg();
    if (length <= 0 || length > std::streamoff(INT_MAX)) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length)) return std::nullopt;
    {
        std::lock_guard lock(savedPictureMutex);
        if (path == savedPicture.path && bytes == savedPicture.bytes) return savedPicture.image;
    }
    return decodeImage(bytes.data(), bytes.size());
}

// --- PNG encoding -------------------------------------------------------------

namespace {

void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length) {
    appendBigEndian32(out, uint32_t(length));
    size_t typeStart = out.size();
    out.insert(out.end(), type, type + 4);
    if (length > 0) out.insert(out.end(), data, data + length);
    uLong crc = crc32(0L, out.data() + typeStart, uInt(length + 4));
    appendBigEndian32(out, uint32_t(crc));
}

// Straight RGBA bytes of one row of premultiplied pixels; readBack (when
// given) gets the pixels that decoding those bytes gives: premultiplied
// again, which is the same pixel unless its colour exceeded its alpha.
void straightRow(const uint32_t* source, size_t width, uint8_t* out, uint32_t* readBack) {
    for (size_t x = 0; x < width; ++x) {
        const uint32_t p = source[x];
        const uint32_t a = p >> 24;
        // Opaque pixels are their own straight colour, clear ones are all 0.
        uint32_t straight = p, back = p;
        if (a == 0) {
            straight = back = 0;
        } else if (a != 255) {
            const Color4B c = unpremultiply(unpackPixel(p));
            straight = packPixel(c);
            back = packPixel(premultiply(c));
        }
        std::memcpy(out + x * 4, &straight, 4);  // R, G, B, A in memory order
        if (readBack) readBack[x] = back;
    }
}

// The PNG bytes, and (when readBack is given) the pixels they decode to.
std::vector<uint8_t> encodePngReadBack(const Image& image, Image* readBack) {
    if (image.empty()) return {};
    const size_t width = size_t(image.width());
    const size_t height = size_t(image.height());
    const size_t rowBytes = width * 4;
    if (readBack) *readBack = Image(image.width(), image.height());

    std::vector<uint8_t> out(pngSignature.begin(), pngSignature.end());
    std::vector<uint8_t> header;
    appendBigEndian32(header, uint32_t(width));
    appendBigEndian32(header, uint32_t(height));
    // 8 bits per channel, colour type 6 (RGBA), deflate, filter method 0, no interlace.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    appendChunk(out, "IHDR", header.data(), header.size());

    // One IDAT chunk, compressed row by row as the rows are filtered. The
    // fastest level: a screen's worth of pixels compresses several times
    // faster than at the default level, for a file about a quarter larger.
    const size_t idat = out.size();
    appendBigEndian32(out, 0);  // the length, known at the end
    out.insert(out.end(), {'I', 'D', 'A', 'T'});
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return {};
    std::array<uint8_t, 1 << 16> chunk;
    auto compress = [&](uint8_t* bytes, size_t length, int flush) {
        stream.next_in = bytes;
        stream.avail_in = uInt(length);
        int status;
        do {
            stream.next_out = chunk.data();
            stream.avail_out = uInt(chunk.size());
            status = deflate(&stream, flush);
            if (status == Z_STREAM_ERROR) return false;
            out.insert(out.end(), chunk.data(), stream.next_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        return true;
    };

    // One filter for every row, not the best of five per row: "up" for all
    // but the first (a frame repeats itself down the screen far more than
    // along a row), which has no row above and takes "sub".
    std::vector<uint8_t> current(rowBytes), previous(rowBytes), filtered(rowBytes + 1);
    bool ok = true;
    for (size_t y = 0; y < height && ok; ++y) {
        straightRow(image.row(int(y)), width, current.data(),
                    readBack ? readBack->row(int(y)) : nullptr);
        const uint8_t* now = current.data();
        uint8_t* line = filtered.data();
        if (y == 0) {
            line[0] = 1;
            for (size_t i = 0; i < rowBytes; ++i)
                line[1 + i] = uint8_t(now[i] - (i >= 4 ? now[i - 4] : 0));
        } else {
            line[0] = 2;
            const uint8_t* up = previous.data();
            for (size_t i = 0; i < rowBytes; ++i)
                line[1 + i] = uint8_t(now[i] - up[i]);
        }
        ok = compress(line, rowBytes + 1, Z_NO_FLUSH);
        previous.swap(current);
    }
    ok = ok && compress(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    if (!ok) return {};

    const size_t length = out.size() - idat - 8;
    if (length > 0x7FFFFFFFu) return {};
    for (int i = 0; i < 4; ++i)
        out[idat + size_t(i)] = uint8_t(length >> (24 - 8 * i));
    uLong crc = crc32(0L, out.data() + idat + 4, uInt(length + 4));
    appendBigEndian32(out, uint32_t(crc));
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace

std::vector<uint8_t> encodePng(const Image& image) {
    return encodePngReadBack(image, nullptr);
}

// --- saving -------------------------------------------------------------------

bool savePng(const Image& image, const std::string& path) {
    if (image.empty() || path.empty()) return false;
    // Saving a picture never creates folders.
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!parent.empty() && !std::filesystem::is_directory(parent, error)) return false;
    Image readBack;
    std::vector<uint8_t> bytes = encodePngReadBack(image, &readBack);
    if (bytes.empty() || !FileSystem::writeFileAtomically(path, bytes)) return false;
    std::lock_guard lock(savedPictureMutex);
    savedPicture = {path, std::move(bytes), std::move(readBack)};
    return true;
}

}  // namespace engine
