// Reading a CT image series: 200 uncompressed 8-bit greyscale TIFF files of
// 2048 x 2048 pixels (libtiff's default strips of 4 rows, and one strip per
// image), read whole by C256GreyValueTiff::ReadPath and by libtiff
// (TIFFOpen, TIFFReadEncodedStrip for every strip, TIFFClose) into a buffer
// of its own. The files are written once by libtiff into a temporary folder
// and read from the page cache by both; each side reads the whole series,
// the two alternating, best of three rounds. Both must deliver the same
// pixels (checksums compared).
//
// Goal: ours at most 1.0 x libtiff's time. The last line is that ratio.

#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ct/images/C256GreyValueTiff.h"

namespace {

constexpr int kImages = 200;
constexpr int kSide = 2048;
constexpr int kRounds = 3;

struct Folder {
    std::filesystem::path path;
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

bool WriteSeries(const std::filesystem::path& folder, int rowsPerStrip, std::vector<std::filesystem::path>& files)
{
    std::vector<uint8_t> row(kSide);
    for (int i = 0; i < kImages; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "slice%03d.tif", i);
        const auto path = folder / name;
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t)
            return false;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        if (rowsPerStrip > 0)
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        for (int r = 0; r < kSide; ++r) {
            for (int c = 0; c < kSide; ++c)
                row[c] = static_cast<uint8_t>((c + 3 * r + 7 * i) & 0xff);
            if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(r), 0) != 1) {
                TIFFClose(t);
                return false;
            }
        }
        TIFFClose(t);
        files.push_back(path);
    }
    return true;
}

uint64_t Checksum(const uint8_t* p, size_t n)
{
    uint64_t s = 0;
    for (size_t i = 0; i < n; i += 61)
        s = s * 31 + p[i];
    return s + p[n - 1];
}

struct Run {
    double seconds = 0;
    uint64_t checksum = 0;
    bool ok = true;
};

Run ReadOurs(const std::vector<std::filesystem::path>& files)
{
    Run run;
    const auto t0 = orvena::bench::Clock::now();
    for (const auto& f : files) {
        C256GreyValueTiff tiff;
        if (tiff.ReadPath(f) != 0) {
            run.ok = false;
            continue;
        }
        run.checksum += Checksum(tiff.GetPixels(), size_t(kSide) * kSide);
    }
    run.seconds = orvena::bench::Seconds(t0);
    return run;
}

Run ReadLibtiff(const std::vector<std::filesystem::path>& files)
{
    Run run;
    const auto t0 = orvena::bench::Clock::now();
    for (const auto& f : files) {
        TIFF* t = TIFFOpen(f.c_str(), "r");
        if (!t) {
            run.ok = false;
            continue;
        }
        uint32_t w = 0, h = 0;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
        // The caller's pixel buffer, as ours allocates one per image.
        std::vector<uint8_t> pixels(size_t(w) * h);
        size_t at = 0;
        const tstrip_t strips = TIFFNumberOfStrips(t);
        for (tstrip_t s = 0; s < strips; ++s) {
            const tmsize_t n = TIFFReadEncodedStrip(t, s, pixels.data() + at, tmsize_t(pixels.size() - at));
            if (n < 0) {
                run.ok = false;
                break;
            }
            at += size_t(n);
        }
        TIFFClose(t);
        run.checksum += Checksum(pixels.data(), pixels.size());
    }
    run.seconds = orvena::bench::Seconds(t0);
    return run;
}

}   // namespace

int main()
{
    TIFFSetWarningHandler(nullptr);
    Folder folder{std::filesystem::temp_directory_path() / ("orvena_tiff_bench_" + std::to_string(getpid()))};
    std::filesystem::create_directories(folder.path);

    std::printf("tiff_read_bench: %d images of %d x %d, 8-bit, uncompressed\n", kImages, kSide, kSide);
    double worstRatio = 0;
    struct Layout {
        const char* name;
        int rowsPerStrip;
    } layouts[] = {{"libtiff default strips (4 rows)", 0}, {"one strip per image", kSide}};
    for (const Layout& layout : layouts) {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder.path, ec))
            std::filesystem::remove(e.path(), ec);
        if (!WriteSeries(folder.path, layout.rowsPerStrip, files)) {
            std::printf("writing the series failed\n");
            return 1;
        }
        // Both sides read from the page cache.
        ReadOurs(files);
        ReadLibtiff(files);
        Run ours{1e30}, peer{1e30};
        for (int round = 0; round < kRounds; ++round) {
            const Run a = ReadOurs(files);
            const Run b = ReadLibtiff(files);
            if (a.seconds < ours.seconds)
                ours = a;
            if (b.seconds < peer.seconds)
                peer = b;
        }
        if (!ours.ok || !peer.ok || ours.checksum != peer.checksum) {
            std::printf("%s: the readers disagree (ours %s, libtiff %s)\n", layout.name, ours.ok ? "ok" : "failed",
                        peer.ok ? "ok" : "failed");
            return 1;
        }
        const double ratio = ours.seconds / peer.seconds;
        worstRatio = std::max(worstRatio, ratio);
        std::printf("%-34s ours %.3f s (%.1f ms per image), libtiff %.3f s (%.1f ms per image), ratio %.2f\n",
                    layout.name, ours.seconds, 1000 * ours.seconds / kImages, peer.seconds,
                    1000 * peer.seconds / kImages, ratio);
    }
    std::printf("peak memory %.1f MB\n", orvena::bench::PeakMb());
    std::printf("ratio ours / libtiff (worst layout, goal <= 1.0): %.2f\n", worstRatio);
    return 0;
}
