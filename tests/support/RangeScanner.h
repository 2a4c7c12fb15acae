#pragma once
// A synthetic range scanner for the range-scan module's tests and benchmarks.
// It ray-casts a model standing on the common frame's z axis above z = 11
// (inside the module's scan cylinder: radius 35, bottom 11) from a position
// given by tilt and rotation in whole degrees, into a W x H raster in the
// scanner's frame, and hands out what the range-scan readers would make of
// the files it writes, so a test can skip the files altogether.
//
// Frames. A model point P of the common frame is measured as the raw value
// q = M·w + t with w = S·P and S = diag(1, -1, -1); the cell holds q (z is the
// depth along the ray, > 0; 0 where nothing is hit). The readers store
// p = S·q, and R·p + T = P with R = S·Mᵀ·S, T = -S·Mᵀ·t. The image of the z
// axis v = R·(0, 0, 1) points from the model towards the scanner:
// v = (cos tilt·cos rot, -cos tilt·sin rot, sin tilt), so the pose's tilt and
// rotation, read back from R, are the ones asked for. Tilt 90 looks straight
// down; the raster is an orthographic projection along -v. Cells whose
// first hit faces away from the scanner or is nearly grazing (|cos| < 0.05)
// stay empty, as a scanner sees neither.
//
// Pose errors. The raster is always cast with the true pose; with errors set
// the files and the reported pose carry a pose disturbed by a small rotation
// and translation drawn from the seed and the scan's index, as a scanner's
// mechanics would.
//
// Plain values; the same setup and arguments give the same scans bit for bit.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshGrid;

namespace orvena::test {

enum class RangeModel {
    // A tooth stump of revolution (tests/support/StumpShapes.h), about 9 mm
    // wide and 7.5 mm high, standing at z = 12.
    Stump,
    // The synthetic jaw (tests/support/SyntheticJaw.h), scaled to fit the
    // cylinder (at most 31 mm from the z axis), its lower edge at z = 12.
    Jaw,
};

struct RangeScannerSetup {
    RangeModel model = RangeModel::Stump;
    // Raster size; small by default so that tests stay cheap (96 x 72: about
    // 1.2 k points of the stump or of the jaw). The jaw at 1200 x 900 gives
    // about 150 k points a scan, at 2000 x 1500 about 400 k.
    int width = 96;
    int height = 72;
    // Cell pitch in millimetres; 0: the model's extent fills 90 % of the
    // shorter raster side.
    float pitch = 0.0f;
    // Distance from the model's centre to the raster plane along v.
    float standoff = 80.0f;
    // Pose errors: the largest rotation (degrees, about a random axis) and
    // translation (millimetres, in a random direction) of the reported pose.
    float rotationErrorDeg = 0.0f;
    float translationErrorMm = 0.0f;
    uint32_t seed = 1;
    // Uniform measuring noise along the ray, within +-depthNoise (mm).
    float depthNoise = 0.0f;
    // Triangles of the jaw model (the stump has a fixed resolution).
    int jawTriangles = 40000;
};

// A rigid transform, the rotation row by row: p -> R·p + T.
struct RangePose {
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float T[3] = {0, 0, 0};
};

struct RangeScan {
    int tilt = 0;
    int rotation = 0;
    int index = 0;
    int width = 0;
    int height = 0;
    // Raw cells column by column (for c, for r), x, y, z each; z = 0: empty.
    std::vector<float> cells;
    // The cloud as ReadBinaryGrid makes it of the ".3d" file: positions
    // (x, -y, -z) of the hit cells, normal slot (1, 0, 0), tags c + 65536·r,
    // column by column, scan code W + 65536·H, bounding box computed.
    CObjPtCloud cloud;
    // The pose that takes the cloud exactly onto the model.
    RangePose truth;
    // The pose the files carry (truth with the pose errors), as the readers
    // return it from a ".3d" header.
    RangePose reported;
    // The scanner's raw pose of the files: M row by row and t, with
    // reported = (S·Mᵀ·S, -S·Mᵀ·t).
    double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double t[3] = {0, 0, 0};
};

// The header of a ".3d" file as written, for files a test wants hostile.
struct RangeFileHeader {
    double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double t[3] = {0, 0, 0};
    double extra[3] = {0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    int32_t valuesPerCell = 3;
};

class RangeScanner {
public:
    explicit RangeScanner(const RangeScannerSetup& setup = {});
    ~RangeScanner();
    RangeScanner(const RangeScanner&) = delete;
    RangeScanner& operator=(const RangeScanner&) = delete;

    const RangeScannerSetup& Setup() const { return m_setup; }
    // The model in the common frame (normals and bounding box computed); its
    // cached grids are the caller's to use.
    const CObjTriMesh& Model() const { return *m_model; }

    // One scan from tilt (degrees, -90..90) and rotation (0..359); `index`
    // picks the pose error drawn for it.
    RangeScan Scan(int tilt, int rotation, int index = 0) const;
    // Scans at StandardPositions() (or `positions`), indices 0, 1, ...
    std::vector<RangeScan> ScanAll() const;
    std::vector<RangeScan> ScanAll(const std::vector<std::pair<int, int>>& positions) const;

    // Eight positions (tilt, rotation) around the model: tilt 60 at 0, 90,
    // 180, 270 and tilt 40 at 45, 135, 225, 315.
    static std::vector<std::pair<int, int>> StandardPositions();

    // ---- files (written into `folder`, which must exist) ----
    // "<name>.3d": the reported pose's header, k values per cell (values
    // beyond x, y, z are 0). Returns the path.
    static std::filesystem::path Write3D(const RangeScan& scan, const std::filesystem::path& folder,
                                         const std::string& name, int valuesPerCell = 3);
    // "<name>.3dv" (lines "x y z", or "x y z w," with the fourth value) and
    // beside it the Trafoparams "<name>.5d.RxT" of the reported pose. The
    // raster size of a ".3dv" file lives in the QRX Width/Height settings:
    // the caller sets them to scan.width and scan.height. Returns the ".3dv".
    static std::filesystem::path Write3DV(const RangeScan& scan, const std::filesystem::path& folder,
                                          const std::string& name, bool fourValues = false);
    // "<name>.5d.RxT": t, a comment line, the three rows of M.
    static std::filesystem::path WriteTrafoparams(const RangeScan& scan, const std::filesystem::path& folder,
                                                  const std::string& name);
    // "<name>.bin": the pose as twelve float32, R column by column, then T.
    static std::filesystem::path WriteTrafos(const RangePose& pose, const std::filesystem::path& folder,
                                             const std::string& name);

    // A ".3d" file of any header and cells (cells.size() floats after the
    // header, however many the header announces).
    static void Write3DFile(const std::filesystem::path& path, const RangeFileHeader& header,
                            const std::vector<float>& cells);

    // The pose conversion the readers apply: (S·Mᵀ·S, -S·Mᵀ·t), in double
    // precision, rounded to float.
    static RangePose PoseFromRaw(const double* M, const double* t);
    // The raw pose of a pose (its inverse conversion).
    static void RawFromPose(const RangePose& pose, double* M, double* t);

private:
    RangeScannerSetup m_setup;
    std::unique_ptr<CObjTriMesh> m_model;
    // The scanner's own ray grid over the model (not the mesh's cached one,
    // which callers may rebuild at other cell sizes).
    std::unique_ptr<CORVAMeshGrid> m_grid;
    float m_centre[3] = {0, 0, 0};
    float m_pitch = 0.0f;
};

}   // namespace orvena::test
