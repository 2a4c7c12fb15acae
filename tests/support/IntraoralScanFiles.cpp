/*
 * Builds scan files as strings in memory and writes them into a temporary folder that lives as
 * long as its ScanFileFolder object. The text and STL builders don't depend on the folder: their
 * result goes to Write, which returns the path to import from.
 */
#include "support/IntraoralScanFiles.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <unistd.h>

namespace orvena::test {

ScanFileFolder::ScanFileFolder()
{
    // The process id separates test processes running side by side, the counter the folders within
    // one process.
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("orvena_io_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // An ended process with the same id may have left a folder of this name behind.
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

ScanFileFolder::~ScanFileFolder()
{
    // The error_code overloads keep a failed clean-up from throwing out of the destructor.
    std::error_code ec;
    // A test may have taken the write permission away.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path ScanFileFolder::Write(const std::string& name, const std::string& bytes) const
{
    const std::filesystem::path path = m_path / name;
    // Binary mode keeps line ends as given. The stream closes on return, before the caller can
    // open the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string PixelGridText(const std::vector<GridSample>& samples)
{
    std::string text;
    char line[160];
    for (const GridSample& s : samples) {
        std::snprintf(line, sizeof line, "%d %d %f %f %f\n", s.column, s.row, static_cast<double>(s.x),
                      static_cast<double>(s.y), static_cast<double>(s.z));
        text += line;
    }
    return text;
}

// Samples come row by row, and z is called only for the cells kept. An empty `keep` keeps the
// whole raster.
std::vector<GridSample> GridSamples(int width, int height, float step, const std::function<float(int, int)>& z,
                                    const std::function<bool(int, int)>& keep)
{
    std::vector<GridSample> samples;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            if (!keep || keep(column, row))
                samples.push_back(
                    {column, row, static_cast<float>(column) * step, static_cast<float>(row) * step, z(column, row)});
    return samples;
}

std::string ScannerText(int rows, int columns, const std::function<float(int, int)>& height)
{
    std::string text = std::to_string(rows) + " " + std::to_string(columns) + "\n";
    char value[48];
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // Six significant digits: 12.34567 is written as 12.3457. Each value is followed by a
            // space, the last of a row too.
            std::snprintf(value, sizeof value, "%g ", static_cast<double>(height(i, j)));
            text += value;
        }
        text += "\n";
    }
    return text;
}

std::string OneTriangleStl()
{
    std::string bytes(80, '\0');
    const auto put = [&bytes](const void* data, size_t n) { bytes.append(static_cast<const char*>(data), n); };
    const uint32_t count = 1;
    put(&count, 4);
    // The normal (0, 0, 1), then the corners, counter-clockwise seen from +z to agree with it.
    const float facet[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    put(facet, sizeof facet);
    // Put separately because a facet record is 50 bytes, without padding; the file has 80 + 4 + 50
    // = 134.
    const uint16_t attribute = 0;
    put(&attribute, 2);
    return bytes;
}

}   // namespace orvena::test
