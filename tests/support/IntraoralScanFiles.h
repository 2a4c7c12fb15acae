#pragma once
// Intraoral scan files written into a temporary folder for the import tests:
// ASCII pixel grids (".asc", "column row x y z" per line), RivIRO scanner
// text files (".dat": size line "rows columns", then one height per cell,
// 0 for an empty cell) and a small binary STL.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvena::test {

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes.
class ScanFileFolder {
public:
    ScanFileFolder();
    ~ScanFileFolder();
    ScanFileFolder(const ScanFileFolder&) = delete;
    ScanFileFolder& operator=(const ScanFileFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Writes the bytes as they stand into the named file; its full path.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path m_path;
};

// One sample of a pixel grid.
struct GridSample {
    int column = 0;
    int row = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// "%d %d %f %f %f\n" per sample.
std::string PixelGridText(const std::vector<GridSample>& samples);
// A width x height raster of spacing `step` in x and y, height z(column,
// row); cells for which `keep` says false are left out (holes).
std::vector<GridSample> GridSamples(int width, int height, float step,
                                    const std::function<float(int column, int row)>& z,
                                    const std::function<bool(int column, int row)>& keep = {});

// The scanner text format: "rows columns", then the rows' heights (0 empty).
std::string ScannerText(int rows, int columns, const std::function<float(int row, int column)>& height);

// A binary STL of one triangle.
std::string OneTriangleStl();

}   // namespace orvena::test
