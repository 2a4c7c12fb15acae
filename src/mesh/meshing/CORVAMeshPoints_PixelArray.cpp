/*
 * Gives scan clouds a raster of columns and rows and uses it to mesh, smooth, thin or despike
 * them. For a cloud in scan order, two axes are estimated from sampled triples of consecutive
 * points, and each point's projection on them becomes a column and row packed into its tag. The
 * pixel array built from a cloud then answers row, cell and window lookups for the other
 * operations. Triangulation takes one row pair at a time and shares vertices through per-column
 * index vectors, so rows and index vectors have to advance together. The two commands ask for
 * options first and run a fresh mesher per cloud.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAPt.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "objects/CORVAObject.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPixelArray.h"
#include "pointcloud/CORVARandom.h"
#include "pointcloud/PtCloudFuncSupport.h"

namespace {

// With 13 points n - 3 is already 10, so the sampling below has a positive number of draws.
constexpr int MinGridPoints = 13;
constexpr int MaxAxisDraws = 1000;
// The first point sits at this column and row before the raster is moved to 0.
constexpr double GridOrigin = 10000.0;
// Bounds the width and height too: 65536 columns would need a 17th bit in the size word.
constexpr int32_t MaxGridIndex = 65535;
constexpr double DirectionRadius = 0.01;

struct Vec {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(const Vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec At(const CORVAPt& p) { return {p.x, p.y, p.z}; }

// Unit vector, or false for a zero or non-finite one.
bool Normalise(Vec& v)
{
    const double length = Length(v);
    // The negated comparison also catches a NaN length; v stays unscaled on failure.
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    v = v * (1.0 / length);
    return true;
}

// Truncated toward zero, plus one when the remainder is at least one half.
double Nearest(double v)
{
    // A negative value has no positive remainder and is just truncated: 2.5 gives 3, 2.4 gives 2,
    // -2.7 gives -2.
    const double t = std::trunc(v);
    return v - t >= 0.5 ? t + 1.0 : t;
}

float SquaredDistance(const CORVAPt& a, const CORVAPt& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::max(0.0f, dx * dx + dy * dy + dz * dz);
}

int PackedColumn(int32_t tag) { return static_cast<int>(static_cast<uint32_t>(tag) & 0xFFFFu); }
// The unsigned cast keeps the sign out of the shift: row 40000 makes the tag negative, yet must
// come back as 40000.
int PackedRow(int32_t tag) { return static_cast<int>(static_cast<uint32_t>(tag) >> 16); }
// Column 3 in row 2 gives 2 * 65536 + 3 = 131075; the mask keeps a wide column out of the row
// bits.
int32_t Pack(uint32_t column, uint32_t row) { return static_cast<int32_t>((row << 16) | (column & 0xFFFFu)); }

float AverageDistance(CObjPtCloud& cloud)
{
    if (cloud.m_fAvgPointDistance < 0.0f) {
        orvena::pointcloud::ComputeFiniteBoundingBox(cloud);
        cloud.ComputeAveragePointDistance();
    }
    return cloud.m_fAvgPointDistance;
}

// The two raster axes of a cloud in scan order, each divided by the spacing
// of its steps. Consecutive non-collinear steps (a, b) span the scan plane
// of a profile: their normal is the sweep direction (first axis); the second
// axis runs along the steps within the profile.
bool EstimateGridAxes(CObjPtCloud& cloud, Vec& axis1, Vec& axis2)
{
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const int n = cloud.GetNumPoints();
    if (n < MinGridPoints)
        return false;
    // A draw e reads the points e, e + 1 and e + 2, so e must not exceed n - 3.
    const int draws = std::min(MaxAxisDraws, n - 3);
    CORVARandom random(n - 3, n);
    // This line stands in for the sweep direction and just settles the sign of the normals. If the
    // first and last point coincide, the zero vector makes every dot product 0 and no normal is
    // turned.
    Vec reference = At(points.back()) - At(points.front());
    if (!Normalise(reference))
        reference = {};
    const double maxStep = 1.5 * static_cast<double>(AverageDistance(cloud));

    struct Direction {
        Vec n;
        int start = 0;
    };
    std::vector<Direction> directions;
    directions.reserve(static_cast<size_t>(draws));
    for (int k = 0; k < draws; ++k) {
        const int e = random.Draw();
        const Vec a = At(points[static_cast<size_t>(e) + 1]) - At(points[static_cast<size_t>(e)]);
        const Vec b = At(points[static_cast<size_t>(e) + 2]) - At(points[static_cast<size_t>(e) + 1]);
        const double la = Length(a), lb = Length(b);
        // Long steps are jumps between profiles or over gaps. Steps within about 8 degrees of one
        // line (cosine above 0.99) give a normal ruled by noise. A zero step passes here, as 0 > 0
        // is false, and is dropped when its cross product cannot be normalised.
        if (la > maxStep || lb > maxStep || std::fabs(Dot(a, b)) > 0.99 * la * lb)
            continue;
        Vec normal = Cross(a, b);
        if (!Normalise(normal))
            continue;
        // Left and right bends give opposite normals for the same scan plane; turned to one side,
        // they count as one cluster.
        if (Dot(normal, reference) < 0.0)
            normal = normal * -1.0;
        directions.push_back({normal, e});
    }
    if (directions.empty())
        return false;

    // The direction with the most others near it (a later one on equal
    // counts). At most a thousand directions: the pairwise count is cheap.
    const double r2 = DirectionRadius * DirectionRadius;
    const auto near = [r2](const Vec& u, const Vec& v) {
        const Vec d = u - v;
        return Dot(d, d) < r2;
    };
    size_t best = 0;
    int bestCount = -1;
    for (size_t i = 0; i < directions.size(); ++i) {
        int count = 0;
        for (const Direction& other : directions)
            count += near(directions[i].n, other.n) ? 1 : 0;
        if (count >= bestCount) {
            bestCount = count;
            best = i;
        }
    }
    axis1 = directions[best].n;

    Vec sum;
    double steps = 0.0;
    int used = 0;
    for (const Direction& d : directions) {
        if (!near(axis1, d.n))
            continue;
        const size_t e = static_cast<size_t>(d.start);
        const Vec a = At(points[e + 1]) - At(points[e]);
        const Vec b = At(points[e + 2]) - At(points[e + 1]);
        // The bend b - a lies across the profile, so its perpendicular in the scan plane is the
        // profile direction without the jitter: steps (1, h) and (1, -h) bend by (0, -2h), which
        // leaves (1, 0) or (-1, 0).
        Vec c = Cross(axis1, b - a);
        if (!Normalise(c))
            continue;
        // The contributions must point the same way or they would cancel in the sum. Pointing
        // against the step makes rows fall along a profile; AssignGridIndices later shifts the
        // smallest row to 0.
        if (Dot(c, a) > 0.0)
            c = c * -1.0;
        sum = sum + c;
        steps += std::fabs(Dot(c, a));
        ++used;
    }
    if (used == 0 || !Normalise(sum))
        return false;
    const double step = steps / used;
    if (!(step > 0.0) || !std::isfinite(step))
        return false;
    // Dividing by the step turns a dot product into raster units: with a step of 0.5 the axis has
    // length 2, and an offset of 3 along it gives 6 cells. Both axes use the step measured within
    // the profiles.
    axis1 = axis1 * (1.0 / step);
    axis2 = sum * (1.0 / step);
    return true;
}

}   // namespace

int CORVAMeshPoints::TriangulatePixelArray(const CORVAPixelArray& array, CObjTriMesh& mesh, float maxEdge)
{
    const int width = array.GetWidth();
    const int height = array.GetHeight();
    const size_t columns = static_cast<size_t>(std::max(width, 0));
    m_vUpperIndex.assign(columns, -1);
    m_vLowerIndex.assign(columns, -1);
    // Indices continue after any vertices the mesh already has.
    m_nVertexCount = mesh.GetNumPoints();
    // Squared once here because the edge tests compare squares. A negative limit is kept as it is,
    // since -1 squared would become a real limit of 1.
    const float limit = maxEdge < 0.0f ? maxEdge : maxEdge * maxEdge;
    if (width >= 2 && height >= 2) {
        const size_t cells = static_cast<size_t>(width - 1) * static_cast<size_t>(height - 1);
        const size_t points = static_cast<size_t>(array.GetPointCount());
        mesh.m_vPoints.reserve(mesh.m_vPoints.size() + points);
        mesh.m_vTriangles.reserve(mesh.m_vTriangles.size() + 2 * std::min(cells, points));
    }
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    std::vector<CORVAPt*> upper(columns, nullptr), lower(columns, nullptr);
    if (height > 0)
        array.GetRow(upper, 0);
    for (int r = 1; r < height; ++r) {
        if (ShowProgress == 1) {
            // With the range 0 to 100 and a height of 200, row 50 gives 25 percent, passed on as
            // 250.
            const float percent = static_cast<float>(ProgressStart) + static_cast<float>(ProgressEnd - ProgressStart) *
                                                                          static_cast<float>(r) /
                                                                          static_cast<float>(height);
            app->SetProgress(10 * static_cast<int>(std::trunc(percent)));
        }
        array.GetRow(lower, r);
        TriangulateRowPair(upper, lower, mesh, limit);
        // The row just read becomes the upper row of the next pair and takes its indices along;
        // otherwise its points would be emitted twice and the strips would not share vertices.
        std::swap(upper, lower);
        std::swap(m_vUpperIndex, m_vLowerIndex);
        // After the swap this vector holds the indices of a finished row, which must not be taken
        // for those of the next one.
        std::fill(m_vLowerIndex.begin(), m_vLowerIndex.end(), -1);
    }
    std::vector<int32_t>().swap(m_vUpperIndex);
    std::vector<int32_t>().swap(m_vLowerIndex);
    return 0;
}

void CORVAMeshPoints::TriangulateRowPair(const std::vector<CORVAPt*>& upper, const std::vector<CORVAPt*>& lower,
                                         CObjTriMesh& mesh, float limit)
{
    const size_t width = std::min(upper.size(), lower.size());
    if (width < 2)
        return;
    // These pointers stay valid through the loop because the index vectors are not resized while
    // cells are added.
    int32_t* upperIndex = m_vUpperIndex.data();
    int32_t* lowerIndex = m_vLowerIndex.data();
    for (size_t i = 0; i + 1 < width; ++i) {
        CORVAPt* u0 = upper[i];
        CORVAPt* u1 = upper[i + 1];
        CORVAPt* d0 = lower[i];
        CORVAPt* d1 = lower[i + 1];
        // One bit per present corner: 7 means that just the lower right one is missing. With fewer
        // than three corners no case matches, and the cell adds neither vertices nor triangles.
        const int code = (u0 ? 1 : 0) | (u1 ? 2 : 0) | (d0 ? 4 : 0) | (d1 ? 8 : 0);
        int32_t* iu0 = upperIndex + i;
        int32_t* iu1 = upperIndex + i + 1;
        int32_t* id0 = lowerIndex + i;
        int32_t* id1 = lowerIndex + i + 1;
        // Every case lists its corners in the same turning sense, so neighbouring triangles agree
        // in orientation; reordering one case would flip its normals.
        switch (code) {
        case 7:
            AddCellTriangle(u0, iu0, d0, id0, u1, iu1, mesh, limit);
            break;
        case 11:
            AddCellTriangle(u0, iu0, d1, id1, u1, iu1, mesh, limit);
            break;
        case 13:
            AddCellTriangle(u0, iu0, d0, id0, d1, id1, mesh, limit);
            break;
        case 14:
            AddCellTriangle(d0, id0, d1, id1, u1, iu1, mesh, limit);
            break;
        case 15:
            // The shorter diagonal; on a tie U[i]-D[i+1].
            if (SquaredDistance(*u0, *d1) > SquaredDistance(*u1, *d0)) {
                AddCellTriangle(u0, iu0, d0, id0, u1, iu1, mesh, limit);
                AddCellTriangle(d0, id0, d1, id1, u1, iu1, mesh, limit);
            } else {
                AddCellTriangle(u0, iu0, d0, id0, d1, id1, mesh, limit);
                AddCellTriangle(u0, iu0, d1, id1, u1, iu1, mesh, limit);
            }
            break;
        default:
            break;
        }
    }
}

void CORVAMeshPoints::AddCellTriangle(CORVAPt* p1, int32_t* index1, CORVAPt* p2, int32_t* index2, CORVAPt* p3,
                                      int32_t* index3, CObjTriMesh& mesh, float limit)
{
    const bool passes = PassesLimit(*p1, *p2, *p3, limit);
    // A corner becomes a vertex at its first use, whether or not the
    // triangle passes.
    for (auto [p, index] : {std::pair{p1, index1}, std::pair{p2, index2}, std::pair{p3, index3}}) {
        // The index is written through to the row vector, so the next cell and the next row pair
        // find the vertex. The counter has to equal the mesh's point count at each push.
        if (*index < 0) {
            mesh.m_vPoints.push_back(*p);
            *index = m_nVertexCount++;
        }
    }
    if (passes)
        mesh.m_vTriangles.emplace_back(*index1, *index2, *index3);
}

bool CORVAMeshPoints::PassesLimit(const CORVAPt& p1, const CORVAPt& p2, const CORVAPt& p3, float limit) const
{
    if (limit < 0.0f)
        return true;
    const CORVAPt* edges[3][2] = {{&p1, &p2}, {&p1, &p3}, {&p3, &p2}};
    for (const auto& edge : edges) {
        const float dx = edge[0]->x - edge[1]->x;
        const float dy = edge[0]->y - edge[1]->y;
        const float dz = edge[0]->z - edge[1]->z;
        // A rise of 1 over a run of 2 gives a squared slope of 0.25, which a limit of 0.5 squared
        // still lets through, because only larger values fail.
        if (LimitBySlope == 1) {
            // A vertical edge fails (dz²/0 is infinite); two coincident
            // points do not (0/0 compares false).
            const float slope = dz * dz / (dx * dx + dy * dy);
            if (slope > limit)
                return false;
        } else if (std::max(0.0f, dx * dx + dy * dy + dz * dz) > limit) {
            return false;
        }
    }
    return true;
}

int CORVAMeshPoints::MeshGridCloud(CObjPtCloud& cloud, CObjTriMesh& mesh, bool indexed, float maxEdge, bool flip)
{
    CORVAPixelArray array;
    if (!array.BuildFromCloud(cloud, indexed))
        return -1;
    TriangulatePixelArray(array, mesh, maxEdge);
    // Exchanging two indices reverses the winding. The loop also covers triangles the mesh held
    // before the call, and it has to come before the normals, which follow the winding.
    if (flip)
        for (CORVAMeshTri& t : mesh.m_vTriangles)
            std::swap(t.i1, t.i2);
    mesh.EnsureMeshEdges();
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return 0;
}

int CORVAMeshPoints::AssignGridIndices(CObjPtCloud& cloud, float& spacing)
{
    Vec axis1, axis2;
    if (!EstimateGridAxes(cloud, axis1, axis2))
        return -1;
    // All positions first: a cloud that does not fit the 16-bit columns and
    // rows keeps its tags and raster size.
    const std::vector<CORVAPt>& points = cloud.m_vPoints;
    const Vec origin = At(points.front());
    std::vector<std::pair<int32_t, int32_t>> cells(points.size());
    int32_t minColumn = MaxGridIndex, minRow = MaxGridIndex, maxColumn = 0, maxRow = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec d = At(points[i]) - origin;
        // The first point sits at 10000, which leaves room for 10000 cells before it and 55535
        // after it. A point 3.6 columns further on gives 10003.6 and lands in column 10004.
        const double column = i == 0 ? GridOrigin : Nearest(Dot(d, axis1) + GridOrigin);
        const double row = i == 0 ? GridOrigin : Nearest(Dot(d, axis2) + GridOrigin);
        // Written as a negated range check so that NaN fails too; casting NaN or an oversized
        // double to int32_t is undefined.
        if (!(column >= 0.0 && column <= MaxGridIndex && row >= 0.0 && row <= MaxGridIndex))
            return -1;
        cells[i] = {static_cast<int32_t>(column), static_cast<int32_t>(row)};
        minColumn = std::min(minColumn, cells[i].first);
        maxColumn = std::max(maxColumn, cells[i].first);
        minRow = std::min(minRow, cells[i].second);
        maxRow = std::max(maxRow, cells[i].second);
    }
    // The size word holds width and height in 16 bits each.
    if (maxColumn - minColumn + 1 > MaxGridIndex || maxRow - minRow + 1 > MaxGridIndex)
        return -1;
    // The smallest column and row move to 0: columns 9998 to 10020 become 0 to 22, and the width
    // stored below is 23.
    for (size_t i = 0; i < points.size(); ++i)
        cloud.m_vPoints[i].tag = Pack(static_cast<uint32_t>(cells[i].first - minColumn),
                                      static_cast<uint32_t>(cells[i].second - minRow));
    cloud.m_nScanGridSize = Pack(static_cast<uint32_t>(maxColumn - minColumn + 1),
                                 static_cast<uint32_t>(maxRow - minRow + 1));
    spacing = AverageDistance(cloud);
    return 0;
}

int CORVAMeshPoints::PreprocessGridCloud(CObjPtCloud& cloud, CObjPtCloud& result, int32_t halfSize, int32_t skip,
                                         bool indexed)
{
    CORVAPixelArray array;
    if (!array.BuildFromCloud(cloud, indexed))
        return -1;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText("Preprocessing...", 0);
    // A step below one would divide by zero; a negative window is empty.
    const int32_t step = std::max(skip, 1);
    const int window = std::max(halfSize, 0);
    const int width = array.GetWidth();
    const int height = array.GetHeight();
    std::vector<CORVAPt*> neighbours;
    // Positions are read from the tags, so with `indexed` false this counts on BuildFromCloud
    // having written them into the cloud.
    for (const CORVAPt& p : cloud.m_vPoints) {
        const int column = PackedColumn(p.tag);
        const int row = PackedRow(p.tag);
        // A step of 2 keeps columns and rows 0, 2, 4 and so on. A tag outside the raster is
        // skipped before it can serve as a window centre.
        if (column >= width || row >= height || column % step != 0 || row % step != 0)
            continue;
        neighbours.clear();
        array.GetPointsInWindow(neighbours, column, row, window);
        CORVAPt q;
        q.x = p.x;
        q.y = p.y;
        q.z = neighbours.empty() ? p.z : array.GetMeanHeight(neighbours);
        // Dividing by the step closes the gaps: column 6 at step 2 becomes column 3, so kept
        // neighbours differ by 1 again.
        q.tag = Pack(static_cast<uint32_t>(column / step), static_cast<uint32_t>(row / step));
        result.AddPoint(q);
    }
    result.ComputeBoundingBox();
    // Rounds up because column 0 is kept: width 7 at step 3 keeps columns 0, 3 and 6, and (7 + 2)
    // / 3 is 3.
    const auto thinned = [step](int extent) { return static_cast<uint32_t>((extent + step - 1) / step); };
    result.m_nScanGridSize = Pack(thinned(width), thinned(height));
    result.m_fAvgPointDistance = static_cast<float>(step) * array.GetSpacing();
    app->SetStatusText("Ready", 0);
    return 0;
}

void CORVAMeshPoints::RemoveGridCloudSpikes(CObjPtCloud& cloud, float maxJump)
{
    if (maxJump < 0.0f)
        return;
    CORVAPixelArray array;
    if (!array.BuildFromCloud(cloud, true))
        return;
    const float limit = maxJump * maxJump;
    // x and y are tested separately, not as one distance: with a limit of 1, a shift of 0.9 in
    // both is no jump. z plays no part.
    const auto jumps = [limit](const CORVAPt& p, const CORVAPt& q) {
        const float dx = p.x - q.x, dy = p.y - q.y;
        return dx * dx > limit || dy * dy > limit;
    };
    const int width = array.GetWidth();
    const int height = array.GetHeight();
    const CORVAPt* first = cloud.m_vPoints.data();
    // Points are marked first and removed after the scan; removing them at once would move the
    // points the array's cells refer to and change the neighbours of cells still to be tested.
    std::vector<char> dropped(cloud.m_vPoints.size(), 0);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const CORVAPt* p = array.GetCell(c, r);
            if (!p)
                continue;
            const CORVAPt* left = array.GetCell(c - 1, r);
            const CORVAPt* right = array.GetCell(c + 1, r);
            const CORVAPt* up = array.GetCell(c, r - 1);
            const CORVAPt* down = array.GetCell(c, r + 1);
            const bool spike = (left && right && (jumps(*p, *left) || jumps(*p, *right))) ||
                               (up && down && (jumps(*p, *up) || jumps(*p, *down)));
            // The difference is the point's index only because the cells point into the cloud's
            // own vector and not to copies.
            if (spike)
                dropped[static_cast<size_t>(p - first)] = 1;
        }
    }
    std::vector<CORVAPt> kept;
    kept.reserve(cloud.m_vPoints.size());
    for (size_t i = 0; i < cloud.m_vPoints.size(); ++i)
        if (!dropped[i])
            kept.push_back(cloud.m_vPoints[i]);
    if (kept.size() == cloud.m_vPoints.size())
        return;
    cloud.m_vPoints.swap(kept);
    // The search grids and the box describe the old points. Tags and raster size stay, so dropped
    // points become empty cells. The local array refers to the old storage and must not be used
    // from here on.
    cloud.DeleteSearchGrids();
    cloud.ComputeBoundingBox();
}

// ---- commands ----------------------------------------------------------------------------

void CORVAMeshPoints::OnMeshPixelArray(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::KeepOldDataRequest request{"Mesh Pixelarray", orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskKeepOldData(request))
        return;
    const orvena::document::ObjectCommand command{.undoLabel = "Mesh",
                                                  .showsStatus = false,
                                                  .resultStatus = "Meshed",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .failureMessage = "Error meshing %s"};
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, objects,
                                                    [app](CObjPtCloud& cloud) -> std::unique_ptr<CObjTriMesh> {
                                                        auto mesh = std::make_unique<CObjTriMesh>();
                                                        // A new mesher per cloud starts from the default
                                                        // options, so settings of the command's own object
                                                        // do not carry over.
                                                        CORVAMeshPoints mesher;
                                                        // The cloud must already have a raster here, and -1
                                                        // switches the edge limit off.
                                                        const int result = mesher.MeshGridCloud(cloud, *mesh, true,
                                                                                                -1.0f, false);
                                                        // Reset before the result is looked at, so a failed
                                                        // run does not leave the bar part-way.
                                                        app->SetProgress(0);
                                                        if (result != 0)
                                                            return nullptr;
                                                        mesh->SetDisplayMode(12);
                                                        return mesh;
                                                    });
}

void CORVAMeshPoints::OnPreprocessPixelArray(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::PreProcessPixelArrayRequest request{3, 2, orvena::document::KeepOldDataPreset(*this)};
    if (!orvena::platform::AskPreProcessPixelArray(request))
        return;
    const orvena::document::ObjectCommand command{.undoLabel = "Preprocess",
                                                  .showsStatus = false,
                                                  .resultStatus = "Preprocessed",
                                                  .keepOldData = request.keepOldData != 0,
                                                  .failureMessage = "Error preprocessing %s"};
    // The lambda refers to the local request, so it must have finished before this function
    // returns.
    orvena::document::RunObjectCommand<CObjPtCloud>(*this, command, objects,
                                                    [&request](CObjPtCloud& cloud) -> std::unique_ptr<CObjPtCloud> {
                                                        auto result = std::make_unique<CObjPtCloud>();
                                                        // The indices are always derived again from the scan order, and
                                                        // the source cloud keeps them.
                                                        CORVAMeshPoints mesher;
                                                        if (mesher.PreprocessGridCloud(cloud, *result,
                                                                                       request.smoothingMask,
                                                                                       request.skipPixels, false) != 0)
                                                            return nullptr;
                                                        return result;
                                                    });
}
