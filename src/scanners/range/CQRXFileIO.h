#pragma once
// The range scanner's two scan files, read into structured clouds in the
// program's frame: ".3d" (binary, the pose and the raster size in a header)
// and ".3dv" (text, one line per raster cell; the raster size comes from the
// QRX Width/Height settings, the pose from a ".5d.RxT" file beside it).
//
// Both readers give one point per cell with z > 0 at (x, -y, -z), normal
// slot (1, 0, 0) (its x is the point's first weight), the default colour, tag
// column + 65536 * row, points column by column; the cloud's scan code is
// width + 65536 * height. Cells with z <= 0 leave their raster position
// unused. Header counts are checked against the file before anything is
// read, so a hostile header fails with -1 and leaves the target as it was.

#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;

class CQRXFileIO : public CORVABase {
public:
    CQRXFileIO() = default;
    ~CQRXFileIO() override;

    // A ".3d" file. With both `rotation` (nine floats, row by row) and
    // `translation` given, also the transform that takes the stored points
    // into the common frame (not applied). 0, or -1 when the file cannot be
    // opened, its header is out of range (k < 3, W or H outside 1..65535) or
    // it is shorter than the header announces; the target is then unchanged.
    int ReadBinaryGrid(const std::string& path, CObjPtCloud& cloud, float* rotation = nullptr,
                       float* translation = nullptr);
    // A ".3dv" file of Width x Height lines "x y z" or "x y z w,". 0, or -1
    // when the file cannot be opened, the raster size is outside 1..65535,
    // a line is missing or does not hold 3 or 4 numbers; the target is then
    // unchanged.
    int ReadTextGrid(const std::string& path, CObjPtCloud& cloud);

    // Reads one file without its pose (binary: ".3d") into a new cloud of the
    // document named `name`, status "Imported"; nothing is added on failure.
    void ImportScanFile(const std::string& path, const std::string& name, bool binary);
    // Asks for scan files ("Import Scandata") and imports each ".3d" and
    // ".3dv" of them; the data folder becomes the folder of the last one.
    void ImportScanFiles();

    // The "Import Scandata" dialog for several files, from the data folder;
    // false on Cancel or when nothing was chosen.
    static bool ChooseScanFiles(std::vector<std::filesystem::path>& chosen);
    // A scan file's kind by its extension in any case: BinaryFile (".3d"),
    // TextFile (".3dv"), or OtherFile; `name` gets the file name without its
    // extension.
    enum FileKind { OtherFile = -1, TextFile = 0, BinaryFile = 1 };
    static FileKind ScanFileKind(const std::filesystem::path& path, std::string& name);
};

namespace orvena::scanners {

// The document's range-scan import reads through these readers from now on
// (binary true: ".3d" ReadBinaryGrid, false: ".3dv" ReadTextGrid). Called at
// start-up and by tests; installing twice is harmless.
void InstallRangeScanReaders();

// The transform that takes a scan's stored points (x, -y, -z) into the common
// frame, from the scanner's pose M (row by row) and t, with which it measures
// q = M·w + t: R = S·Mᵀ·S and T = -S·Mᵀ·t for S = diag(1, -1, -1), computed
// in Real (the binary header in double, the Trafoparams text in float).
template <class Real>
void ScanPoseToTransform(const Real* M, const Real* t, float* rotation, float* translation)
{
    const Real u[3] = {M[0] * t[0] + M[3] * t[1] + M[6] * t[2], M[1] * t[0] + M[4] * t[1] + M[7] * t[2],
                       M[2] * t[0] + M[5] * t[1] + M[8] * t[2]};
    const Real R[9] = {M[0], -M[3], -M[6], -M[1], M[4], M[7], -M[2], M[5], M[8]};
    for (int i = 0; i < 9; ++i)
        rotation[i] = static_cast<float>(R[i]);
    translation[0] = static_cast<float>(-u[0]);
    translation[1] = static_cast<float>(u[1]);
    translation[2] = static_cast<float>(u[2]);
}

}   // namespace orvena::scanners
