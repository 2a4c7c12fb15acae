// STL readers besides the main road: triangle soups, the welded soup import,
// a thinned point cloud, the stream and C-library variants of the indexed
// readers, and the ASCII probe.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "document/ReasonText.h"
#include "objects/CORVASTLStuff.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/CSTLDuplexPoint.h"
#include "objects/CSTLDuplexTriangle.h"
#include "platform/Services.h"

using namespace orvena::document;

namespace {

constexpr uint64_t STLHeaderSize = 84;
constexpr uint64_t STLRecordSize = 50;

// The count check of the soup reader: (length - 84) / 50 must equal the count
// at offset 80, so up to 49 bytes may trail the last record.
bool CountFitsLength(const InputFile& file, uint64_t n)
{
    // The length is tested first because the subtraction is unsigned and would wrap for a file
    // shorter than the header. For 10 triangles the accepted lengths run from 584 to 633.
    return file.Length() >= STLHeaderSize && (file.Length() - STLHeaderSize) / STLRecordSize == n;
}

// Builds soup triangles: three new points each, the triangle entered into
// its corners' lists; tracks the bounding box and the shortest side.
class SoupBuilder {
public:
    explicit SoupBuilder(CObjTriangCloud& cloud) : m_cloud(cloud) {}

    // Kept apart from AddTriangle so that corners of an unfinished last triangle count towards the
    // box too. The ASCII reader passes each corner here once, before the triangle that it
    // completes.
    void AddCorner(const float* p)
    {
        for (int k = 0; k < 3; ++k) {
            m_min[k] = std::min(m_min[k], p[k]);
            m_max[k] = std::max(m_max[k], p[k]);
        }
        m_any = true;
    }

    // Appends one triangle with its own three points to the cloud and links them both ways. It
    // leaves the box alone, so the caller has to pass the same corners to AddCorner.
    void AddTriangle(const float* a, const float* b, const float* c, const float* normal)
    {
        auto* pa = new CSTLDuplexPoint(a[0], a[1], a[2]);
        auto* pb = new CSTLDuplexPoint(b[0], b[1], b[2]);
        auto* pc = new CSTLDuplexPoint(c[0], c[1], c[2]);
        auto* t = new CSTLDuplexTriangle(pa, pb, pc);
        t->SetNormal(normal[0], normal[1], normal[2]);
        m_cloud.AddTriangle(t);
        pa->triangles.push_back(t);
        pb->triangles.push_back(t);
        pc->triangles.push_back(t);
        m_cloud.AddPoint(pa);
        m_cloud.AddPoint(pb);
        m_cloud.AddPoint(pc);
        const float side = std::min({Dist2(a, b), Dist2(b, c), Dist2(c, a)});
        m_minSide2 = std::min(m_minSide2, side);
        m_triangles = true;
    }

    // Writes the results to the cloud, so it has to come after the last corner. Without corners
    // the box is left as it was, and without a complete triangle the side length is too: two lone
    // vertices give a box but no side. The flags keep the FLT_MAX start values from reaching the
    // cloud.
    void Finish()
    {
        if (m_any)
            m_cloud.SetBoundingBox(m_min[0], m_max[0], m_min[1], m_max[1], m_min[2], m_max[2]);
        if (m_triangles)
            m_cloud.SetMinSideLength(std::sqrt(m_minSide2));
    }

private:
    static float Dist2(const float* p, const float* q)
    {
        const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
        return dx * dx + dy * dy + dz * dz;
    }

    CObjTriangCloud& m_cloud;
    // The extremes start inverted, so the first corner replaces both.
    float m_min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float m_max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    float m_minSide2 = FLT_MAX;
    bool m_any = false;
    bool m_triangles = false;
};

}   // namespace

// Collects the vertices as flat floats and builds the soup from them afterwards. Only lines whose
// first word is facet or vertex matter, and each third vertex closes a triangle, whatever stands
// between them; loop keywords are not checked. One or two vertices left over at the end form no
// triangle.
int CORVAImportData::ReadASCIISTLTriangleCloud(const std::string& path, CObjTriangCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t length = file.Length();
    try {
        SetStatus(FormatLoadingStatus(path, length));
        // Everything is read before the soup is built, so that a failed read
        // leaves the cloud as it was.
        std::vector<float> corners;   // x, y, z per corner
        std::vector<float> normals;   // per complete triangle: the last facet normal before its third corner
        // A guess at the triangle count from the length, nine floats each: 18,800 bytes reserve
        // room for 100 triangles. A low guess only costs regrowth.
        corners.reserve(static_cast<size_t>(length / 188) * 9);
        float normal[3] = {0.0f, 0.0f, 0.0f};
        LineReader lines(file);
        std::string_view line;
        uint64_t lineCount = 0;
        while (lines.Next(line)) {
            if (++lineCount % 200 == 0 && length > 0)
                SetProgress(static_cast<int>(lines.Position() * 1000 / length));
            // A zero byte does not belong in text, so finding one rejects a binary file before its
            // bytes are taken for words.
            if (std::memchr(line.data(), '\0', line.size()))
                return Fail(Reason("Not an ASCII STL file"));
            line = TrimLeft(line);
            const std::string_view word = line.substr(0, line.find(' '));
            if (word == "facet") {
                ScanF(line, "facet normal %f %f %f", &normal[0], &normal[1], &normal[2]);
            } else if (word == "vertex") {
                float p[3];
                if (ScanF(line, "vertex %f %f %f", &p[0], &p[1], &p[2]) != 3 || !AllFinite(p, 3))
                    return Fail(Reason("Line %llu: a vertex needs three finite numbers",
                                       static_cast<unsigned long long>(lineCount)));
                corners.insert(corners.end(), p, p + 3);
                // A size divisible by nine means that a third corner has just arrived, so normals
                // gets one entry per complete triangle and stays in step with corners.
                if (corners.size() % 9 == 0)
                    normals.insert(normals.end(), normal, normal + 3);
            }
        }
        file.Close();

        const size_t nCorners = corners.size() / 3;
        cloud.Reserve(static_cast<int>(std::min<uint64_t>(length / 188, INT32_MAX)),
                      static_cast<int>(std::min<uint64_t>(length / 564, INT32_MAX)));
        SoupBuilder soup(cloud);
        for (size_t i = 0; i < nCorners; ++i) {
            soup.AddCorner(&corners[3 * i]);
            // Corner i closes triangle (i - 2) / 3, whose normal starts at float i - 2: for i = 5
            // that is triangle 1, built from corners 3, 4 and 5 with the normal at floats 3 to 5.
            if (i % 3 == 2)
                soup.AddTriangle(&corners[3 * (i - 2)], &corners[3 * (i - 1)], &corners[3 * i], &normals[i - 2]);
        }
        soup.Finish();
        SetProgress(0);
        return ReadOk;
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to read the file"));
    }
}

// Works in two steps: the count is checked here so that a mismatch gets its own message, then
// ReadBinarySTLToTriangCloud opens the file again and appends the soup. The inner block ends the
// life of the first InputFile before that.
int CORVAImportData::ReadBinarySTLTriangleCloud(const std::string& path, CObjTriangCloud& cloud)
{
    ClearError();
    {
        InputFile file;
        if (!file.Open(path))
            return Fail(Reason("Cannot open %s", path.c_str()));
        const uint64_t n = ReadSTLCount(file);
        if (!CountFitsLength(file, n))
            return Fail(Reason("%llu triangles do not fit a file of %llu bytes", static_cast<unsigned long long>(n),
                               static_cast<unsigned long long>(file.Length())));
    }
    // The soup reader of the scene objects; what it appended is checked for
    // coordinates that are not finite numbers and taken out again if so.
    const size_t firstTriangle = static_cast<size_t>(cloud.GetNumTriangles());
    // Old sizes, box and side length are kept so that the cloud can be put back. Entries below
    // these indices were there before the call and are left alone.
    const size_t firstPoint = static_cast<size_t>(cloud.GetNumPoints());
    float box[6];
    std::memcpy(box, cloud.m_fBBox, sizeof box);
    const float minSide = cloud.GetMinSideLength();
    try {
        // A non-zero result needs no clean-up here: that reader takes its own additions out again,
        // and it sets box and side length only once the last block has been read.
        if (ReadBinarySTLToTriangCloud(path, cloud) != 0)
            return Fail(Reason("The file could not be read as binary STL"));
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to read the file"));
    }
    std::vector<CSTLDuplexTriangle*>& triangles = *cloud.m_pTriangles;
    std::vector<CSTLDuplexPoint*>& points = *cloud.m_pPoints;
    for (size_t k = firstPoint; k < points.size(); ++k) {
        const float p[3] = {points[k]->x, points[k]->y, points[k]->z};
        if (AllFinite(p, 3))
            continue;
        // Since the test runs after the append, one bad coordinate discards the whole addition.
        // Both lists are cut back after the deletes so that no freed pointer stays in the cloud.
        for (size_t t = firstTriangle; t < triangles.size(); ++t)
            delete triangles[t];
        for (size_t q = firstPoint; q < points.size(); ++q)
            delete points[q];
        triangles.resize(firstTriangle);
        points.resize(firstPoint);
        std::memcpy(cloud.m_fBBox, box, sizeof box);
        cloud.m_fMinSideLength = minSide;
        return Fail(Reason("The file holds a coordinate that is not a finite number"));
    }
    return ReadOk;
}

// Reads the file into a temporary soup and welds that into the object which ImportObject supplies.
// The soup belongs to the lambda and is freed when it returns, whether or not the welding
// succeeded.
void CORVAImportData::ImportSTLAsTriangleCloud(const std::string& path, const std::string& name)
{
    ScopedStopwatch total(m_pMonitor, "Total STL-Import");
    ScopedStatusText status(m_pApp, "Loading data...");
    ImportObject(std::make_unique<CObjTriangCloud>(0, true), name, {}, [&](CObjTriangCloud& welded) {
        auto soup = std::make_unique<CObjTriangCloud>(0, true);
        if (ReadBinarySTLTriangleCloud(path, *soup) != ReadOk)
            return ReadFailed;
        status.Set("Cleaning cloud...");
        ScopedStopwatch cleaning(m_pMonitor, "Cleaning");
        // An empty soup has nothing to weld (and no side length to weld with).
        const bool merged = soup->GetNumTriangles() == 0 || CORVASTLStuff().MergeCoincidentPoints(*soup, welded) == 0;
        return merged ? ReadOk : ReadFailed;
    });
}

// Keeps one corner in a hundred, counted through the whole file and not per triangle: corner 0,
// then corner 100 (triangle 33, second vertex), then corner 200 (triangle 66, third vertex). The
// points are gathered aside and appended at the end, so a failed read leaves the cloud's points as
// they were.
int CORVAImportData::ReadBinarySTLSampledCloud(const std::string& path, CObjPtCloud& cloud)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading data...");
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const uint64_t n = ReadSTLCount(file);
    if (!CountFitsLength(file, n))
        return Fail(Reason("%llu triangles do not fit a file of %llu bytes", static_cast<unsigned long long>(n),
                           static_cast<unsigned long long>(file.Length())));
    try {
        std::vector<CORVAPt> points;
        // Holds the sample without regrowth: 34 triangles have 102 corners, of which 0 and 100 are
        // kept, and 102 / 100 + 1 = 2.
        points.reserve(static_cast<size_t>(3 * n / 100 + 1));
        SequentialReader in(file, STLHeaderSize);
        uint64_t corner = 0;
        for (uint64_t i = 0; i < n; ++i) {
            if (i % 200 == 0)
                SetProgress(static_cast<int>(static_cast<double>(i) / static_cast<double>(n) * 1000.0));
            const uint8_t* p = in.Take(STLRecordSize);
            if (!p)
                return Fail(Reason("The file could not be read to its end"));
            // The corner number advances in the loop header so that skipped corners count as well.
            for (int k = 0; k < 3; ++k, ++corner) {
                if (corner % 100 != 0)
                    continue;
                float xyz[3];
                // The 12 bytes of the facet normal come first, then 12 bytes per vertex.
                std::memcpy(xyz, p + 12 + 12 * k, 12);
                if (!AllFinite(xyz, 3))
                    return Fail(Reason("The file holds a coordinate that is not a finite number"));
                CORVAPt pt;
                pt.x = xyz[0];
                pt.y = xyz[1];
                pt.z = xyz[2];
                points.push_back(pt);
            }
        }
        file.Close();
        cloud.ReservePoints(static_cast<int>(cloud.m_vPoints.size() + points.size()));
        cloud.m_vPoints.insert(cloud.m_vPoints.end(), points.begin(), points.end());
        SetProgress(0);
        cloud.ComputeBoundingBox();
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Mesh import");
        SetStatus("Ready");
        return ReadOk;
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to read the file"));
    }
}

// The reader shows its own wait cursor.
void CORVAImportData::ImportSTLSampledCloudObject(const std::string& path, const std::string& name)
{
    ImportObject<CObjPtCloud>(name, {.waitCursor = false},
                              [&](CObjPtCloud& cloud) { return ReadBinarySTLSampledCloud(path, cloud); });
}

int CORVAImportData::ReadBinarySTLStream(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    orvena::platform::WaitCursor wait;
    SetStatus("Loading data...");
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    const uint64_t n = ReadSTLCount(file);
    if (!CountFitsLength(file, n))
        return Fail(Reason("%llu triangles do not fit a file of %llu bytes", static_cast<unsigned long long>(n),
                           static_cast<unsigned long long>(file.Length())));
    if (n > MaxTrianglesPerRead)
        return Fail(Reason("The file holds more triangles than one mesh can hold"));
    try {
        std::string error;
        if (!ReadWeldedBinarySTL(
                file, n, mesh, [this](int p) { SetProgress(p); }, error))
            return Fail(error);
        file.Close();
        SetProgress(0);
        SetStatus("Calculating normals...");
        // Edges and grid from before the read do not cover the new triangles, so they are dropped
        // before EnsureMeshEdges is called. Normals and box come last, when the geometry is final.
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        mesh.EnsureMeshEdges();
        mesh.UpdateNormals(false);
        mesh.ComputeBoundingBox();
        if (m_pMonitor)
            m_pMonitor->StopTimer(timer, "Mesh import");
        SetStatus("Ready");
        return ReadOk;
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to read the file"));
    }
}

// Finds vertices by trying each piece of text against the vertex pattern. Facet lines and their
// normals are ignored; UpdateNormals supplies the normals once the corners are welded.
int CORVAImportData::ReadASCIISTLStdio(const std::string& path, CObjTriMesh& mesh)
{
    ClearError();
    InputFile file;
    if (!file.Open(path))
        return Fail(Reason("Cannot open %s", path.c_str()));
    const uint64_t size = file.Length();
    try {
        std::vector<float> corners;
        corners.reserve(static_cast<size_t>(size / 188) * 9);
        // The pieces a 100-character line buffer takes: at most 99
        // characters, the last piece of a line with its line end.
        constexpr size_t Piece = 99;
        LineReader lines(file);
        std::string_view line;
        uint64_t pieces = 0;
        while (lines.Next(line)) {
            if (std::memchr(line.data(), '\0', line.size()))
                return Fail(Reason("Not an ASCII STL file"));
            // The test is <= because the line end needs its place too: an empty line makes one
            // piece, and a line of 99 characters makes two, the second empty. A line of 250
            // characters is cut at 0, 99 and 198.
            for (size_t at = 0; at <= line.size(); at += Piece) {
                if (++pieces % 200 == 0 && size > 0)
                    SetProgress(
                        static_cast<int>(static_cast<double>(lines.Position()) / static_cast<double>(size) * 1000.0));
                float p[3];
                if (ScanF(line.substr(at, Piece), " vertex %f %f %f", &p[0], &p[1], &p[2]) != 3)
                    continue;
                if (!AllFinite(p, 3))
                    return Fail(Reason("The file holds a coordinate that is not a finite number"));
                if (corners.size() / 3 >= 3 * MaxTrianglesPerRead)
                    return Fail(Reason("The file holds more triangles than one mesh can hold"));
                corners.insert(corners.end(), p, p + 3);
            }
        }
        file.Close();
        const size_t nCorners = corners.size() / 3;
        if (m_pMonitor) {
            m_pMonitor->LogFormat("cnt = %d\n", static_cast<int>(nCorners));
            m_pMonitor->LogFormat("#tris = %d\n", static_cast<int>(nCorners / 3));
        }
        // The callback lets the welding code free the corner list early; swapping with an empty
        // vector gives the memory back, which clear() need not do. The pointer passed as first
        // argument is dead from then on.
        AppendWeldedCorners(corners.data(), nCorners, mesh, [&corners]() { std::vector<float>().swap(corners); });
        SetProgress(0);
        SetStatus("Calculating normals...");
        mesh.DeleteMeshEdges();
        mesh.DeleteMeshGrid();
        mesh.EnsureMeshEdges();
        mesh.UpdateNormals(false);
        mesh.ComputeBoundingBox();
        SetStatus("Ready");
        return ReadOk;
    } catch (const std::bad_alloc&) {
        return Fail(Reason("Not enough memory to read the file"));
    }
}

// Decides by size alone and looks at no text: a file counts as binary when it is exactly 84 + 50 *
// count bytes long, so a count of 12 means 684 bytes. Other lengths give true; a file that cannot
// be opened gives false.
bool CORVAImportData::IsASCIISTL(const std::string& path)
{
    InputFile file;
    if (!file.Open(path))
        return false;
    return file.Length() != STLHeaderSize + STLRecordSize * static_cast<uint64_t>(ReadSTLCount(file));
}
