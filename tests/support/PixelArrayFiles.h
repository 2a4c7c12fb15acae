#pragma once
// Small pixel-array files (".dat") for the scan-pose tests: the size line
// "rows columns", one text line of heights per row, and behind them
// optionally a pose line (twelve numbers, the rotation column by column and
// the translation) or, in front of the size line, the six-number pose
// header (translation and three angles) that only the scan reader takes.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvena::test {

// A smooth cap without empty cells, high enough in the middle that its
// vertices are not all coplanar: a point-pair registration onto it is well
// posed.
float CapHeight(int row, int column, int rows, int columns);

struct PixelArrayLayout {
    int rows = 0;
    int columns = 0;
    // Heights per cell (0: no point); empty gives CapHeight.
    std::function<float(int row, int column)> height{};
    // Written as the first line when not empty ("%f" each).
    std::vector<float> header{};
    // Numbers of a line behind the rows when not empty ("%f" each); twelve
    // make a pose line, fewer an incomplete one.
    std::vector<float> trailer{};
};

std::string PixelArrayText(const PixelArrayLayout& layout);

// A pose in the order of the pose line from a row-by-row rotation and a
// translation.
std::vector<float> PoseLineNumbers(const float* rotation, const float* translation);

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// The file's lines without their line ends.
std::vector<std::string> ReadLines(const std::filesystem::path& path);

}   // namespace orvena::test
