// A stand-in for the IGES converter library, built as libPelion.so for the
// document tests. It reads a small text file instead of IGES:
//
//   PELION-STUB
//   face                       starts the next face
//   x y z x y z x y z          one triangle of the current face
//
// LoadIges returns the number of faces, or -1 when the file cannot be read or
// does not start with the marker line; ConvertIges returns the same number.
// GetNumData and GetCoords serve the faces numbered from 1.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<float>> g_faces;   // 9 floats per triangle

}   // namespace

extern "C" {

__attribute__((visibility("default"))) int LoadIges(const char* path)
{
    g_faces.clear();
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || line != "PELION-STUB")
        return -1;
    while (std::getline(in, line)) {
        if (line == "face") {
            g_faces.emplace_back();
            continue;
        }
        std::istringstream numbers(line);
        float v[9];
        int k = 0;
        while (k < 9 && numbers >> v[k])
            ++k;
        if (k == 9 && !g_faces.empty())
            g_faces.back().insert(g_faces.back().end(), v, v + 9);
    }
    return static_cast<int>(g_faces.size());
}

__attribute__((visibility("default"))) int ConvertIges() { return static_cast<int>(g_faces.size()); }

__attribute__((visibility("default"))) void GetNumData(int face, int* triangles, int* unused)
{
    *triangles = face >= 1 && face <= static_cast<int>(g_faces.size())
                     ? static_cast<int>(g_faces[static_cast<size_t>(face - 1)].size() / 9)
                     : 0;
    *unused = 0;
}

// The incomplete stand-in lacks GetCoords, as a library of the wrong kind would.
#ifndef PELION_STUB_WITHOUT_COORDS
__attribute__((visibility("default"))) void GetCoords(int face, float* corners)
{
    if (face < 1 || face > static_cast<int>(g_faces.size()))
        return;
    const std::vector<float>& f = g_faces[static_cast<size_t>(face - 1)];
    for (size_t i = 0; i < f.size(); ++i)
        corners[i] = f[i];
}
#endif

}   // extern "C"
