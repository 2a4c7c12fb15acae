#pragma once
// Synthetic CAM files for the path object tests, written into a folder of
// their own that is removed again: a 3-axis disc job (".fer") with a straight
// cut, a zig-zag pocket and a cut on the turned second side, and a 4-axis
// cylinder job (".fet") that cuts while the rotary axis turns.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace orvena::test {

class CAMJobFolder {
public:
    explicit CAMJobFolder(const std::string& tag)
        : m_folder(std::filesystem::temp_directory_path() / ("orvena_cam_" + tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    ~CAMJobFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CAMJobFolder(const CAMJobFolder&) = delete;
    CAMJobFolder& operator=(const CAMJobFolder&) = delete;

    std::filesystem::path Path(const std::string& name) const { return m_folder / name; }

    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(Path(name), std::ios::binary);
        out << text;
        return Path(name).string();
    }

private:
    std::filesystem::path m_folder;
};

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The disc stock (30 wide, 12 high: z -6..6) and tool 1 of radius 1 and
// length 6. Coordinates in 0.01 mm; a move's z is the tool tip.
inline std::string DiscJobHeader()
{
    return "RM TYPE = FLAT STADIUM\n"
           "RM HEIGHT = 12\n"
           "RM WIDE = 30\n"
           "RM SP1_D = 2\n"
           "RM SHARP_1 = 6\n"
           "PA\n"
           "SV 3000\n"
           "VS 400\n"
           "SP 1\n"
           "MF 0\n";
}

// 3-axis job: a straight cut 1 mm deep along X at y = -8 from x = -10 to
// 10; a zig-zag pocket 1.5 mm deep over x -5..5, y 0..6 in rows 1 mm apart;
// then, after the side change, a straight cut 1 mm deep along X at y = 0 on
// the turned stock.
inline std::string DiscJob()
{
    std::string text = DiscJobHeader();
    text += "ZP -1000,-800,800\nZM -1000,-800,500\nZM 1000,-800,500\nZP 1000,-800,800\n";
    text += "ZP -500,0,800\n";
    for (int row = 0; row <= 6; ++row) {
        const int y = row * 100;
        const int from = row % 2 == 0 ? -500 : 500;
        text += "ZM " + std::to_string(from) + "," + std::to_string(y) + ",450\n";
        text += "ZM " + std::to_string(-from) + "," + std::to_string(y) + ",450\n";
    }
    text += "ZP 500,600,800\n";
    text += "MF 1\n";
    text += "ZP -1000,0,800\nZM -1000,0,500\nZM 1000,0,500\nZP 1000,0,800\n";
    return text;
}

// 4-axis job: a cylinder stock of diameter 10 and length 20 along X; the tool
// cuts 0.5 mm deep along X, then a quarter turn (angle 5000 x 0.018 = 90
// degrees) and back along X on the turned cylinder.
inline std::string CylinderJob()
{
    return "RM TYPE = CYLINDER STADIUM\n"
           "RM HEIGHT = 10\n"
           "RM LENGTH = 20\n"
           "RM SP1_D = 2\n"
           "RM SHARP_1 = 6\n"
           "PA\n"
           "SP 1\n"
           "KP -500,0,700,0\n"
           "KM -500,0,450,0\n"
           "KM 500,0,450,0\n"
           "KM 500,0,450,5000\n"
           "KM -500,0,450,5000\n"
           "KP -500,0,700,5000\n";
}

}   // namespace orvena::test
