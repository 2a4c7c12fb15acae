/*
 * Builds a model once, casts rays at it to make scans, and writes scans out in the file layouts
 * the tests read back. The constructor places the model and builds a ray grid over it; Scan then
 * turns a tilt and rotation into a true pose, casts one ray per raster cell with it, and keeps a
 * second, possibly disturbed pose for the files. Scan changes no member and seeds its generators
 * afresh, so a scan does not depend on those made before it. The static writers need only a
 * finished scan or pose, and throw when the stream has failed.
 */
#include "support/RangeScanner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include "objects/grids/CORVAMeshGrid.h"
#include "support/StumpShapes.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr double Pi = 3.14159265358979323846;
// The model stands this high, above the scan cylinder's bottom of 11.
constexpr float ModelBase = 12.0f;
// Largest distance of the jaw from the z axis after scaling (cylinder 35).
constexpr float JawRadius = 31.0f;
// Hits this close to grazing (|cos| below) are not measured, as a
// triangulating scanner loses them.
constexpr float MinIncidenceCos = 0.05f;

// Uniform in [0, 1) from 32 bits of the generator, the same on every library.
double Unit(std::mt19937& gen) { return static_cast<double>(gen()) / 4294967296.0; }

// R is row by row. `out` must not be `p`, as each component is stored before the next one reads
// all of `p`.
void Rotate(const float* R, const float* p, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = R[3 * i] * p[0] + R[3 * i + 1] * p[1] + R[3 * i + 2] * p[2];
}

// Computes A·B, so B acts first on a point. `out` must be neither A nor B.
void Multiply(const float* A, const float* B, float* out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
}

// Rodrigues: the turn of `angle` radians about the unit axis.
void AxisAngle(const double* a, double angle, float* R)
{
    const double c = std::cos(angle), s = std::sin(angle), C = 1.0 - c;
    // Row by row; a 90 degree turn about (0, 0, 1) gives the rows (0, -1, 0), (1, 0, 0), (0, 0,
    // 1), which takes x to y.
    const double m[9] = {c + a[0] * a[0] * C,        a[0] * a[1] * C - a[2] * s, a[0] * a[2] * C + a[1] * s,
                         a[1] * a[0] * C + a[2] * s, c + a[1] * a[1] * C,        a[1] * a[2] * C - a[0] * s,
                         a[2] * a[0] * C - a[1] * s, a[2] * a[1] * C + a[0] * s, c + a[2] * a[2] * C};
    for (int i = 0; i < 9; ++i)
        R[i] = static_cast<float>(m[i]);
}

// Even over the sphere: equal steps in z cut off equal areas, whereas an evenly drawn polar angle
// would crowd the poles. Uses two draws, z first.
void RandomDirection(std::mt19937& gen, double* d)
{
    const double z = 2.0 * Unit(gen) - 1.0, phi = 2.0 * Pi * Unit(gen);
    // The clamp keeps a rounding error below zero from turning the root into NaN.
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    d[0] = r * std::cos(phi);
    d[1] = r * std::sin(phi);
    d[2] = z;
}

// Scales about the origin first and moves afterwards, so `offset` is in scaled units.
void Shift(CObjTriMesh& mesh, float scale, const float* offset)
{
    for (CORVAPt& p : mesh.m_vPoints) {
        p.x = p.x * scale + offset[0];
        p.y = p.y * scale + offset[1];
        p.z = p.z * scale + offset[2];
    }
    // Normals and box describe the old points until recomputed; the constructor reads the box and
    // Scan the triangle normals.
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
}

std::unique_ptr<CObjTriMesh> MakeModel(const RangeScannerSetup& setup)
{
    if (setup.model == RangeModel::Stump) {
        auto mesh = std::make_unique<CObjTriMesh>(MakeStumpMesh(StumpShape{}, 96, 0.15f));
        const float offset[3] = {0.0f, 0.0f, ModelBase};
        Shift(*mesh, 1.0f, offset);
        return mesh;
    }
    auto mesh = std::make_unique<CObjTriMesh>(MakeSyntheticJaw(setup.jawTriangles));
    mesh->ComputeBoundingBox();
    float b[6];
    mesh->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    // Reach is taken from the points themselves, not from the box corners, which may lie farther
    // out than any point and would shrink the jaw needlessly.
    const float cx = 0.5f * (b[0] + b[1]), cy = 0.5f * (b[2] + b[3]);
    float reach = 0.0f;
    for (const CORVAPt& p : mesh->m_vPoints)
        reach = std::max(reach, std::hypot(p.x - cx, p.y - cy));
    // Only ever shrinks: a reach of 40 gives 31 / 40 = 0.775, a reach of 20 stays at 1.
    const float scale = reach > JawRadius ? JawRadius / reach : 1.0f;
    // The centre and lowest z are scaled too, because Shift adds the offset after scaling. With
    // scale 0.775 and lowest z -4 the z offset is 15.1, and -3.1 + 15.1 = 12.
    const float offset[3] = {-cx * scale, -cy * scale, ModelBase - b[4] * scale};
    Shift(*mesh, scale, offset);
    return mesh;
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    // Binary keeps "\n" as one byte on every platform. A failed open leaves the stream failed, so
    // the test after writing catches it as well.
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string Format(const char* format, double a, double b, double c)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

}   // namespace

RangeScanner::RangeScanner(const RangeScannerSetup& setup) : m_setup(setup), m_model(MakeModel(setup))
{
    float b[6];
    m_model->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    m_centre[0] = 0.5f * (b[0] + b[1]);
    m_centre[1] = 0.5f * (b[2] + b[3]);
    m_centre[2] = 0.5f * (b[4] + b[5]);
    const float diagonal =
        std::sqrt((b[1] - b[0]) * (b[1] - b[0]) + (b[3] - b[2]) * (b[3] - b[2]) + (b[5] - b[4]) * (b[5] - b[4]));
    // The box's diagonal is used because no view of the box is wider than that, so one pitch
    // serves all tilts. A diagonal of 13 mm on 96 x 72 gives 13 / 64.8, about 0.2 mm. The inner
    // max avoids a division by zero for an empty raster.
    m_pitch = setup.pitch > 0.0f
                  ? setup.pitch
                  : diagonal / (0.9f * static_cast<float>(std::max(1, std::min(setup.width, setup.height))));
    // Must come before the grid, whose cell size is read from this average. The floor of 0.2 keeps
    // a finely meshed jaw from getting tiny cells.
    m_model->ComputeAverageEdgeLength();
    m_grid = std::make_unique<CORVAMeshGrid>(m_model.get(), std::max(0.2f, 2.0f * m_model->m_fAverageEdgeLength));
}

// Defined here, where CORVAMeshGrid is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
RangeScanner::~RangeScanner() = default;

// `index` affects only the random draws, never the true pose.
RangeScan RangeScanner::Scan(int tilt, int rotation, int index) const
{
    RangeScan scan;
    scan.tilt = tilt;
    scan.rotation = rotation;
    scan.index = index;
    scan.width = m_setup.width;
    scan.height = m_setup.height;

    // The scanner's frame in the common frame: x horizontal, z towards the
    // scanner, its origin on the raster plane.
    const double ta = tilt * Pi / 180.0, ra = rotation * Pi / 180.0;
    const double v[3] = {std::cos(ta) * std::cos(ra), -std::cos(ta) * std::sin(ra), std::sin(ta)};
    // Taken from the rotation alone, so it keeps unit length at tilt 90, where a cross product of
    // v with the z axis would vanish. Tilt 90, rotation 0 gives v = (0, 0, 1), x = (0, 1, 0), y =
    // (-1, 0, 0), a right-handed frame.
    const double x[3] = {std::sin(ra), std::cos(ra), 0.0};
    const double y[3] = {v[1] * x[2] - v[2] * x[1], v[2] * x[0] - v[0] * x[2], v[0] * x[1] - v[1] * x[0]};
    RangePose& truth = scan.truth;
    for (int i = 0; i < 3; ++i) {
        // The axes become the columns of R, so R takes scanner coordinates to the common frame.
        truth.R[3 * i] = static_cast<float>(x[i]);
        truth.R[3 * i + 1] = static_cast<float>(y[i]);
        truth.R[3 * i + 2] = static_cast<float>(v[i]);
        truth.T[i] = m_centre[i] + m_setup.standoff * static_cast<float>(v[i]);
    }

    // The reported pose: the truth turned about the model's centre and moved.
    RangePose disturbed = truth;
    if (m_setup.rotationErrorDeg > 0.0f || m_setup.translationErrorMm > 0.0f) {
        // The last number separates this stream from the depth noise, which uses 2, so switching
        // noise on leaves the pose errors as they were. All values are drawn even when one of the
        // two limits is 0, so setting one error does not alter the other.
        std::seed_seq seq{m_setup.seed, static_cast<uint32_t>(index), 1u};
        std::mt19937 gen(seq);
        double axis[3], dir[3];
        RandomDirection(gen, axis);
        const double angle = m_setup.rotationErrorDeg * Unit(gen) * Pi / 180.0;
        RandomDirection(gen, dir);
        const double shift = m_setup.translationErrorMm * Unit(gen);
        float E[9];
        AxisAngle(axis, angle, E);
        Multiply(E, truth.R, disturbed.R);
        // Turning the arm from the model's centre, not T itself, leaves that centre in place, and
        // only the shift then moves it. Turned about the origin, the model would also swing
        // sideways by an amount that depends on where it stands.
        const float arm[3] = {truth.T[0] - m_centre[0], truth.T[1] - m_centre[1], truth.T[2] - m_centre[2]};
        float turned[3];
        Rotate(E, arm, turned);
        for (int i = 0; i < 3; ++i)
            disturbed.T[i] = turned[i] + m_centre[i] + static_cast<float>(shift * dir[i]);
    }
    // Going to the raw pose and back gives `reported` the rounding that a reader of the files
    // gets.
    RawFromPose(disturbed, scan.M, scan.t);
    scan.reported = PoseFromRaw(scan.M, scan.t);

    std::mt19937 noise;
    if (m_setup.depthNoise > 0.0f) {
        std::seed_seq seq{m_setup.seed, static_cast<uint32_t>(index), 2u};
        noise.seed(seq);
    }
    const int W = scan.width, H = scan.height;
    // Zero depth means empty, so a ray that is skipped below needs no further marking; its x and y
    // are still filled in.
    scan.cells.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * 3u, 0.0f);
    scan.cloud.ReservePoints(W * H / 2 + 1);
    const CORVAMeshGrid* grid = m_grid.get();
    const float down[3] = {-static_cast<float>(v[0]), -static_cast<float>(v[1]), -static_cast<float>(v[2])};
    for (int c = 0; c < W; ++c) {
        for (int r = 0; r < H; ++r) {
            // Column by column: with H = 72, the cell c = 2, r = 5 starts at (2·72 + 5)·3 = 447.
            float* cell = &scan.cells[(static_cast<size_t>(c) * H + r) * 3u];
            // Centred on the view axis: for W = 96 the columns run from -47.5 to +47.5 pitches.
            const float qx = (static_cast<float>(c) - 0.5f * static_cast<float>(W - 1)) * m_pitch;
            const float qy = (static_cast<float>(r) - 0.5f * static_cast<float>(H - 1)) * m_pitch;
            cell[0] = qx;
            cell[1] = qy;
            const float local[3] = {qx, -qy, 0.0f};
            float start[3];
            // Cast with the true pose; using the disturbed one would make the cells agree with the
            // reported pose and hide the error.
            Rotate(truth.R, local, start);
            for (int i = 0; i < 3; ++i)
                start[i] += truth.T[i];
            int tri = -1;
            float hit[3];
            const float d = grid->IntersectRay(start, down, tri, hit, nullptr);
            // A surface on or behind the raster plane, as with too small a standoff, counts as no
            // hit.
            if (tri < 0 || d <= 0.0f)
                continue;
            // The cosine between the normal and the direction to the scanner is 1 face on and
            // negative from behind; 0.05 cuts off at about 87 degrees. A rejected first hit ends
            // the ray, so nothing behind it is measured.
            const CORVAMeshTri& t = m_model->m_vTriangles[static_cast<size_t>(tri)];
            // Facing the scanner, not grazing: the inside of an open shell and
            // steep flanks give no measurement.
            if (-(t.nx * down[0] + t.ny * down[1] + t.nz * down[2]) < MinIncidenceCos)
                continue;
            float depth = d;
            // Drawn for measured cells only, in raster order, so a changed raster or pose shifts
            // the noise of later cells.
            if (m_setup.depthNoise > 0.0f)
                depth += m_setup.depthNoise * static_cast<float>(2.0 * Unit(noise) - 1.0);
            cell[2] = depth;
            CORVAPt point;
            point.x = qx;
            point.y = -qy;
            point.z = -depth;
            point.nx = 1.0f;
            // c = 5, r = 2 gives 131077. Columns must stay below 65536 and rows below 32768 for
            // the tag to be unique and fit an int.
            point.tag = c + 65536 * r;
            scan.cloud.AddPoint(point);
        }
    }
    scan.cloud.m_nScanGridSize = W + 65536 * H;
    scan.cloud.ComputeBoundingBox();
    return scan;
}

std::vector<RangeScan> RangeScanner::ScanAll() const { return ScanAll(StandardPositions()); }

std::vector<RangeScan> RangeScanner::ScanAll(const std::vector<std::pair<int, int>>& positions) const
{
    std::vector<RangeScan> scans;
    scans.reserve(positions.size());
    // The place in the list is the index, so a position listed twice gets two different pose
    // errors.
    for (size_t i = 0; i < positions.size(); ++i)
        scans.push_back(Scan(positions[i].first, positions[i].second, static_cast<int>(i)));
    return scans;
}

std::vector<std::pair<int, int>> RangeScanner::StandardPositions()
{
    return {{60, 0}, {60, 90}, {60, 180}, {60, 270}, {40, 45}, {40, 135}, {40, 225}, {40, 315}};
}

RangePose RangeScanner::PoseFromRaw(const double* M, const double* t)
{
    RangePose pose;
    // u = Mᵀ·t; T is then -S·u, which flips the sign of x only.
    const double u[3] = {M[0] * t[0] + M[3] * t[1] + M[6] * t[2], M[1] * t[0] + M[4] * t[1] + M[7] * t[2],
                         M[2] * t[0] + M[5] * t[1] + M[8] * t[2]};
    // The transpose of M, negated where just one of row and column is x. With M the identity and t
    // = (0, 0, 80) the pose is the identity and T = (0, 0, 80).
    const double R[9] = {M[0], -M[3], -M[6], -M[1], M[4], M[7], -M[2], M[5], M[8]};
    for (int i = 0; i < 9; ++i)
        pose.R[i] = static_cast<float>(R[i]);
    pose.T[0] = static_cast<float>(-u[0]);
    pose.T[1] = static_cast<float>(u[1]);
    pose.T[2] = static_cast<float>(u[2]);
    return pose;
}

void RangeScanner::RawFromPose(const RangePose& pose, double* M, double* t)
{
    // M = S·Rᵀ·S, and t = -M·S·T.
    const float* R = pose.R;
    // The same pattern as in PoseFromRaw, since applying it twice restores the matrix. The round
    // trip of T also needs R to be a rotation, as its transpose serves as the inverse.
    const double m[9] = {R[0], -R[3], -R[6], -R[1], R[4], R[7], -R[2], R[5], R[8]};
    std::copy(m, m + 9, M);
    const double s[3] = {pose.T[0], -static_cast<double>(pose.T[1]), -static_cast<double>(pose.T[2])};
    for (int i = 0; i < 3; ++i)
        t[i] = -(M[3 * i] * s[0] + M[3 * i + 1] * s[1] + M[3 * i + 2] * s[2]);
}

void RangeScanner::Write3DFile(const std::filesystem::path& path, const RangeFileHeader& header,
                               const std::vector<float>& cells)
{
    std::ofstream out(path, std::ios::binary);
    // Written field by field, 132 bytes in all, since the struct as a whole may end in padding.
    // Numbers go out in the machine's own byte order.
    out.write(reinterpret_cast<const char*>(header.M), sizeof header.M);
    out.write(reinterpret_cast<const char*>(header.t), sizeof header.t);
    out.write(reinterpret_cast<const char*>(header.extra), sizeof header.extra);
    out.write(reinterpret_cast<const char*>(&header.width), 4);
    out.write(reinterpret_cast<const char*>(&header.height), 4);
    out.write(reinterpret_cast<const char*>(&header.valuesPerCell), 4);
    out.write(reinterpret_cast<const char*>(cells.data()), static_cast<std::streamsize>(cells.size() * 4u));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path RangeScanner::Write3D(const RangeScan& scan, const std::filesystem::path& folder,
                                            const std::string& name, int valuesPerCell)
{
    RangeFileHeader header;
    std::copy(scan.M, scan.M + 9, header.M);
    std::copy(scan.t, scan.t + 3, header.t);
    header.width = scan.width;
    header.height = scan.height;
    header.valuesPerCell = valuesPerCell;
    // At least three, because three values are copied per cell and fewer would overrun the buffer
    // at the last one. With 5, cell i starts at 5·i and its last two values stay 0.
    const size_t k = static_cast<size_t>(std::max(3, valuesPerCell));
    std::vector<float> cells(scan.cells.size() / 3u * k, 0.0f);
    for (size_t i = 0; i < scan.cells.size() / 3u; ++i)
        std::copy(&scan.cells[3u * i], &scan.cells[3u * i] + 3, &cells[k * i]);
    const std::filesystem::path path = folder / (name + ".3d");
    Write3DFile(path, header, cells);
    return path;
}

std::filesystem::path RangeScanner::Write3DV(const RangeScan& scan, const std::filesystem::path& folder,
                                             const std::string& name, bool fourValues)
{
    std::string text;
    text.reserve(scan.cells.size() * 14u);
    for (size_t i = 0; i < scan.cells.size(); i += 3) {
        // Nine digits give every float back exactly.
        text += Format("%.9g %.9g %.9g", scan.cells[i], scan.cells[i + 1], scan.cells[i + 2]);
        text += fourValues ? " 1.000000,\n" : "\n";
    }
    const std::filesystem::path path = folder / (name + ".3dv");
    WriteText(path, text);
    // The text cells hold no pose, so it goes into a file of its own.
    WriteTrafoparams(scan, folder, name);
    return path;
}

std::filesystem::path RangeScanner::WriteTrafoparams(const RangeScan& scan, const std::filesystem::path& folder,
                                                     const std::string& name)
{
    // t is rounded to nine digits here, while the ".3d" header carries the full doubles.
    std::string text = Format("%.9g %.9g %.9g\n", scan.t[0], scan.t[1], scan.t[2]);
    text += "rotation matrix\n";
    for (int i = 0; i < 3; ++i)
        text += Format("%.9g %.9g %.9g\n", scan.M[3 * i], scan.M[3 * i + 1], scan.M[3 * i + 2]);
    const std::filesystem::path path = folder / (name + ".5d.RxT");
    WriteText(path, text);
    return path;
}

std::filesystem::path RangeScanner::WriteTrafos(const RangePose& pose, const std::filesystem::path& folder,
                                                const std::string& name)
{
    float values[12];
    // Transposes: the second value written is R[3], the second row's first entry.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            values[3 * c + r] = pose.R[3 * r + c];
    std::copy(pose.T, pose.T + 3, values + 9);
    const std::filesystem::path path = folder / (name + ".bin");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values), sizeof values);
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    return path;
}

}   // namespace orvena::test
