/*
 * Turns a layout into the text of a pixel-array file and reads files back as bytes or lines.
 * PixelArrayText puts the optional header, the size line, the rows and the optional trailer in
 * that order, with AppendNumbers formatting every line except the size line. PoseLineNumbers
 * supplies numbers that fit the trailer.
 */
#include "support/PixelArrayFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace orvena::test {

namespace {

void AppendNumbers(std::string& text, const std::vector<float>& numbers)
{
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The longest finite float takes 48 characters here with its space and sign, so 64 are
        // enough.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%f" : " %f", static_cast<double>(numbers[i]));
        text += buffer;
    }
    text += '\n';
}

}   // namespace

float CapHeight(int row, int column, int rows, int columns)
{
    // u and v run from -0.5 to just below 0.5, so heights stay between 117.5 and 140 and never hit
    // the 0 that means no point.
    const float u = (static_cast<float>(row) - 0.5f * static_cast<float>(rows)) / static_cast<float>(rows);
    const float v = (static_cast<float>(column) - 0.5f * static_cast<float>(columns)) / static_cast<float>(columns);
    return 100.0f + 40.0f * (1.0f - u * u - v * v) + 10.0f * u * v;
}

std::string PixelArrayText(const PixelArrayLayout& layout)
{
    std::string text;
    if (!layout.header.empty())
        AppendNumbers(text, layout.header);
    text += std::to_string(layout.rows) + " " + std::to_string(layout.columns) + "\n";
    for (int r = 0; r < layout.rows; ++r) {
        std::vector<float> row(static_cast<size_t>(layout.columns));
        for (int c = 0; c < layout.columns; ++c)
            row[static_cast<size_t>(c)] = layout.height ? layout.height(r, c)
                                                        : CapHeight(r, c, layout.rows, layout.columns);
        AppendNumbers(text, row);
    }
    if (!layout.trailer.empty())
        AppendNumbers(text, layout.trailer);
    return text;
}

std::vector<float> PoseLineNumbers(const float* rotation, const float* translation)
{
    std::vector<float> pose(12);
    // Transposes the rotation: rotation[1] (row 0, column 1) lands in pose[3].
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            pose[static_cast<size_t>(col * 3 + row)] = rotation[row * 3 + col];
    for (int i = 0; i < 3; ++i)
        pose[static_cast<size_t>(9 + i)] = translation[i];
    return pose;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    std::istringstream in(ReadBytes(path));
    std::vector<std::string> lines;
    // A final newline adds no empty entry, and an unreadable file gives an empty list.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}   // namespace orvena::test
