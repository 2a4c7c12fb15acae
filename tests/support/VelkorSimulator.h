#pragma once
// A simulated Velkor scanner for the Velkor module's tests and benchmarks. It
// renders the camera's height grid of a model for a ground-truth calibration
// record and writes it as a raw ".dat" file, or hands the cloud the reader
// would make of that file.
//
// Camera. Cell (row i, column j) looks along the camera's −z axis through
// (−i·r, −j·r) (r the resolution); it holds the height v = round(z / r) of
// the highest visible model point on that line, 0 where there is none. Hits
// whose surface normal is steeper than `maxSlopeDeg` from the camera's z
// axis stay empty, as the scanner sees no such surface.
//
// Placement, in camera coordinates p (M, O, X, Y the record's `Matrix`,
// `Origin`, `XTrans`, `YTrans`; v = Mᵀ·`CamTrans` the camera movement
// direction in camera coordinates):
// - a tile of a model fixed in scanner coordinates w, at raster (a, b):
//     p = Mᵀ·(w − a·X + b·Y) + O + s·v,
//   the inverse of the raster map, s the camera move (mm);
// - a rotary scan at table angle θ (degrees) of a model given in camera
//   coordinates at θ = 0: p = R(−θ)·q + s·v, R(φ) the turn by φ about the
//   record's rotation axis (A·Rz(φ)·Aᵀ about `RotOrigin`, A = `RotMatrix`),
//   so that turning the scan by +θ brings it back to the scan at 0.
// A camera move and a height error are the same shift along v.
//
// Noise, dropouts: drawn from CORVARandom with the setup's seed, so the same
// setup and arguments give the same files bit for bit.
//
// Plain values; user-interface thread only (CORVARandom's generator).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CORVASettings.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/VelkorCalibration.h"

namespace orvena::test {

// A cylinder's mantle between its base and top centre (no end caps).
struct VelkorCylinder {
    float base[3] = {0, 0, 0};
    float top[3] = {0, 0, 1};
    float radius = 5.333f;
};

// A smooth bumpy surface z = HeightAt(x, y) in its own frame (x, y in mm
// from its centre): a dome of `domeHeight` and width `domeWidth` with
// ripples of `rippleAmplitude` and wavelength `rippleWavelength` that make
// every part of it distinguishable for a matcher.
struct VelkorSurface {
    float domeHeight = 4.0f;
    float domeWidth = 12.0f;
    float rippleAmplitude = 0.4f;
    float rippleWavelength = 4.0f;
    // The surface covers |x|, |y| <= halfSize.
    float halfSize = 30.0f;
    // The frame, p = R·s + t (R row by row), from surface to the model's
    // coordinates (scanner coordinates for tiles, camera coordinates for
    // rotary scans).
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float t[3] = {0, 0, 0};
    float HeightAt(float x, float y) const;
};

// A rotary scan's own placement error: the table turned `angleDeg` further
// than its nominal angle, then the model shifted by `shift` (camera
// coordinates, mm) — what a matcher of rotary scans is there to take out.
struct VelkorTableError {
    float angleDeg = 0.0f;
    float shift[3] = {0.0f, 0.0f, 0.0f};
};

struct VelkorSimulatorSetup {
    // Grid and pitch; coarse by default so tests stay cheap (170 x 139 cells
    // at 0.1 mm: the scanner's 16.9 x 13.8 mm window, 23 k cells). Benches
    // use the scanner's 678 x 556 at 0.025.
    int height = 170;   // rows
    int width = 139;    // columns
    float resolution = 0.1f;
    // The reader's border settings the handed clouds follow.
    int bFilter = 3;
    int bWidth = 20;   // 2 mm, as 80 cells at 0.025
    // Uniform height noise within ±noise (mm), added before quantising.
    float noise = 0.0f;
    // Share of cells (0 .. 1) dropped to 0.
    float dropout = 0.0f;
    uint32_t seed = 1;
    // Steeper surfaces stay empty (degrees from the camera's z axis).
    float maxSlopeDeg = 80.0f;
};

// One rendered grid: height values row by row (rows × columns), 0 empty.
struct VelkorGrid {
    int height = 0;
    int width = 0;
    float resolution = 0.0f;
    std::vector<int32_t> cells;
    // The heights before quantising (mm, noise included; 0 where empty).
    std::vector<float> exactZ;
    int32_t At(int row, int column) const { return cells[static_cast<size_t>(row) * width + column]; }
    int Hits() const;
};

// The ground truth the calibration tests start from.
struct VelkorTruthOptions {
    // `Matrix` = Rz(c)·Ry(b)·Rx(a) with these angles (degrees).
    float tiltX = 1.5f;
    float tiltY = -2.0f;
    float tiltZ = 3.0f;
    float deltaX = 15.0f;   // mm, one raster step in X
    float deltaY = 12.0f;   // mm, one raster step in Y
    // Angle between the X and Y steps (degrees; 90 a square table).
    float tableAngle = 89.5f;
    // `CamTrans` before normalising (scanner coordinates).
    float camDir[3] = {0.02f, -0.015f, 1.0f};
    // The rotation axis in camera coordinates: direction (normalised) and
    // its point at z = 0; `RotMatrix` is built as the rotation calibration
    // builds it (columns u, v, RotDir).
    float rotDir[3] = {0.05f, -0.03f, 1.0f};
    // Its point at z = 0, as an offset (x, y) from the window centre.
    float rotOriginOffset[2] = {0.4f, -0.3f};
    // Camera height of `Origin` (mm): models at the scanner origin then lie
    // well above height 0, which a cell cannot hold.
    float originHeight = 10.0f;
};

class VelkorSimulator {
public:
    explicit VelkorSimulator(const VelkorCalibrationData& truth, const VelkorSimulatorSetup& setup = {});

    const VelkorCalibrationData& Truth() const { return m_truth; }
    const VelkorSimulatorSetup& Setup() const { return m_setup; }

    // A record with both parts valid: tilted `Matrix`, XTrans = (Δx, 0, 0),
    // YTrans = Δy·(cos α, sin α, 0), `Origin` the centre of the camera window
    // of `setup` at `originHeight`, the rotation part from `options`.
    static VelkorCalibrationData MakeTruth(const VelkorSimulatorSetup& setup, const VelkorTruthOptions& options = {});
    // The reader's settings for this setup ("Resolution", "Height", "Width",
    // "BFilter", "BWidth"; "CylRad" 5.333, "RotCylRad" 5.473, "DeltaX",
    // "DeltaY" from the truth's step lengths).
    void ApplySettings(CORVASettings::RivIROSettings& settings) const;

    // ---- the maps (the truth's), in camera coordinates ----
    // Scanner point w to the camera point of a tile at raster (a, b).
    void CameraPointAtRaster(const float* w, int a, int b, float* p) const;
    // The turn by `angleRad` about the truth's rotation axis: R row by row.
    void Rotation(float angleRad, float* R, float* t) const;
    // v = Mᵀ·CamTrans.
    void CameraMoveDirection(float* v) const;

    // ---- grids ----
    // A cylinder fixed in scanner coordinates, tile at raster (a, b).
    VelkorGrid TileOfCylinder(const VelkorCylinder& cylinder, int a, int b, float cameraMoveMm = 0.0f) const;
    // A cylinder in camera coordinates at angle 0, rotary scan at θ degrees.
    VelkorGrid RotaryOfCylinder(const VelkorCylinder& cylinder, int angleDeg, float cameraMoveMm = 0.0f,
                                const VelkorTableError& error = {}) const;
    // A cylinder already in camera coordinates.
    VelkorGrid CameraOfCylinder(const VelkorCylinder& cylinder) const;
    // The surface in scanner coordinates, tile at raster (a, b).
    VelkorGrid TileOfSurface(const VelkorSurface& surface, int a, int b, float cameraMoveMm = 0.0f) const;
    // The surface in camera coordinates at angle 0, rotary scan at θ degrees.
    VelkorGrid RotaryOfSurface(const VelkorSurface& surface, int angleDeg, float cameraMoveMm = 0.0f,
                               const VelkorTableError& error = {}) const;

    // The cloud the reader makes of the grid with this setup's settings:
    // points (−i·r, −j·r, v·r) of the cells inside the BFilter border with
    // v ≠ 0, row by row, tags the overlap bits 1/2/4/8, normals 0, colour
    // 0x00D0D0C0, bounding box renewed, average distance r. With
    // `exactHeights` z is the height before quantising.
    void ToCloud(const VelkorGrid& grid, CObjPtCloud& cloud, bool exactHeights = false) const;

    // ---- files ----
    // The grid as a ".dat" file: one line per row, the row's values
    // separated by blanks. Returns the path.
    static std::filesystem::path WriteDat(const VelkorGrid& grid, const std::filesystem::path& path);
    // "X1.dat" .. "Y3.dat" into `folder`: cylinders along scanner X (X1 at
    // raster (1, 0), X2 at (0, 0), X3 as X1 with the camera move) and along
    // scanner Y (Y1 at (0, 0), Y2 at (0, 1), Y3 as Y1 with the camera move),
    // from XYCalibrationCylinders. Returns the six paths in slot order.
    std::vector<std::filesystem::path> WriteXYCalibrationScans(const std::filesystem::path& folder,
                                                               float cameraMoveMm = 4.0f) const;
    // The two cylinders of the XY calibration in scanner coordinates (X
    // first), lying on the table at the scanner origin's height, turned
    // `skewDeg` off their table direction, long enough to cross the window.
    std::vector<VelkorCylinder> XYCalibrationCylinders(float skewDeg = 2.0f) const;
    // The six XY calibration grids in slot order (X1, X2, Y1, Y2, X3, Y3).
    std::vector<VelkorGrid> XYCalibrationGrids(float cameraMoveMm = 4.0f) const;
    // "RangeRaw0.dat", "RangeRaw45.dat", ... for n scans 360/n degrees apart
    // (n = 8: up to "RangeRaw315.dat") of a cylinder tilted `tiltDeg` from
    // the rotation axis. Returns the paths in angle order.
    std::vector<std::filesystem::path> WriteRotaryCalibrationScans(const std::filesystem::path& folder, int n = 8,
                                                                   float tiltDeg = 35.0f) const;
    // That cylinder in camera coordinates at angle 0: radius 5.473, its axis
    // `tiltDeg` off the rotation axis (below 45°, so that the axis keeps z as
    // its dominant component), 3 mm from it at height 12, 16 mm long.
    VelkorCylinder RotaryCalibrationCylinder(float tiltDeg = 35.0f) const;
    // The rotary scans of that cylinder at 0, 360/n, ... degrees.
    std::vector<VelkorGrid> RotaryCalibrationGrids(int n = 8, float tiltDeg = 35.0f) const;

private:
    // The highest visible hit per cell of a model given by a hit function,
    // then noise, dropouts and quantising.
    template <class Hit>
    VelkorGrid Render(const Hit& hit, int seed) const;

    VelkorCalibrationData m_truth;
    VelkorSimulatorSetup m_setup;
};

}   // namespace orvena::test
