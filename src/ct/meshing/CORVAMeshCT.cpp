/*
 * Turns a stack of CT images into a surface at a grey threshold by cutting the space between
 * neighbouring images into cubes and triangulating those with corners on both sides of it. A setup
 * call stores the stack, the image range and the target; a run then loads one image after another,
 * keeps a lower and an upper one in prepared form and passes the pair to RunPair. RunPair visits
 * cubes by column, then row, and CMeshCTCoherences returns the vertices that earlier neighbours
 * made, so its end-of-cube, end-of-row and end-of-slice calls must follow that order. The runs
 * differ in the output: one mesh or cloud, blocks that are reduced and welded, or parts written to
 * an STL file and joined along a seam.
 */
#include "ct/meshing/CORVAMeshCT.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "core/CORVAMonitor.h"
#include "core/CORVAPoint.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/grids/CORVACloudGrid.h"
#include "platform/Services.h"

// Binary STL is little-endian, and both the triangle count and the floats are copied into the file
// byte for byte, without any swapping.
static_assert(std::endian::native == std::endian::little, "STL records are written in the machine's byte order");

namespace {

constexpr int None = -1;
// Takes the place of an image number in LoadImage and yields an image of grey 0, which closes the
// surface below the first and above the last image.
constexpr int BlankImage = -1;
constexpr const char* MeshingFailedMessage = "Meshing failed!";

// Slot of each edge in the left (3, 7, 8, 11), right (1, 5, 9, 10), row
// (2, 6, 10, 11) and slice (4, 5, 6, 7) groups; -1 where the edge is not in
// the group.
constexpr std::array<int8_t, 12> LeftSlot = {-1, -1, -1, 0, -1, -1, -1, 1, 2, -1, -1, 3};
// Slots pair up across the shared face: slot k here becomes slot k of LeftSlot for the next cube.
// Edge 9 is in slot 2, so the cube to the right reads it as its edge 8. Changing the order in one
// table means changing the other.
constexpr std::array<int8_t, 12> RightSlot = {-1, 0, -1, -1, -1, 1, -1, -1, -1, 2, 3, -1};
constexpr std::array<int8_t, 12> RowSlot = {-1, -1, 0, -1, -1, -1, 1, -1, -1, -1, 2, 3};
constexpr std::array<int8_t, 12> SliceSlot = {-1, -1, -1, -1, 0, 1, 2, 3, -1, -1, -1, -1};

void SetStatus(const std::string& text) { orvena::platform::Status().SetText(0, text); }

// Keeps corner values off zero, so every corner has a definite side. Zero itself goes to the
// negative side, and two corners of opposite sign differ by at least twice MinCornerValue, which
// keeps a division by that difference bounded.
float ClampAwayFromZero(float v)
{
    return v > 0.0f ? std::max(v, CORVAMeshCT::MinCornerValue) : std::min(v, -CORVAMeshCT::MinCornerValue);
}

void AppendFloat(std::vector<char>& buffer, float value)
{
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    buffer.insert(buffer.end(), bytes, bytes + 4);
}

bool WriteAll(std::FILE* file, const void* data, size_t size)
{
    // A size of 0 counts as written, so an empty buffer, whose data pointer may be null, never
    // reaches fwrite.
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

}   // namespace

// ---- CMeshCTCoherences ----------------------------------------------------------

CMeshCTCoherences::CMeshCTCoherences()
{
    std::fill(std::begin(m_nLeft), std::end(m_nLeft), None);
    std::fill(std::begin(m_nRight), std::end(m_nRight), None);
    std::fill(std::begin(m_nRow), std::end(m_nRow), None);
    std::fill(std::begin(m_nSlice), std::end(m_nSlice), None);
}

CMeshCTCoherences::~CMeshCTCoherences() { Free(); }

// Sizes the lists for cubes, not pixels: four entries per column for the row below and four per
// cube position for the previous pair. The runs pass columns + 1 and rows + 1, since a closed
// outline adds a cube on each side: 3 columns give cubes at 0 to 3.
void CMeshCTCoherences::Init(int width, int height)
{
    m_nWidth = std::max(width, 0);
    m_nHeight = std::max(height, 0);
    m_vRowList.assign(static_cast<size_t>(m_nWidth) * 4, None);
    m_vSliceList.assign(static_cast<size_t>(m_nWidth) * m_nHeight * 4, None);
    std::fill(std::begin(m_nLeft), std::end(m_nLeft), None);
    std::fill(std::begin(m_nRight), std::end(m_nRight), None);
    std::fill(std::begin(m_nRow), std::end(m_nRow), None);
    std::fill(std::begin(m_nSlice), std::end(m_nSlice), None);
}

// Gives the memory back by swapping with empty vectors. The width and height that the lookups test
// against stay as they are, so Init has to come before the next lookup.
void CMeshCTCoherences::Free()
{
    std::vector<int32_t>().swap(m_vRowList);
    std::vector<int32_t>().swap(m_vSliceList);
}

int CMeshCTCoherences::GetLeftVertex(int edge) const
{
    // The range test comes first because the edge indexes the table; it arrives as a point's tag.
    if (edge < 0 || edge > 11 || LeftSlot[edge] < 0)
        return None;
    return m_nLeft[LeftSlot[edge]];
}

// The list holds one row only. Until EndCube overwrites column a, its entries come from the cube
// in the row below, so a cube must look up all of its vertices before it ends.
int CMeshCTCoherences::GetRowVertex(int a, int edge) const
{
    // The cube below shares edge 0 (its 2), 4 (its 6), 8 (its 11) and 9 (its 10).
    int k = -1;
    switch (edge) {
    case 0:
        k = 0;
        break;
    case 4:
        k = 1;
        break;
    case 9:
        k = 2;
        break;
    case 8:
        k = 3;
        break;
    default:
        return None;
    }
    if (a < 0 || a >= m_nWidth)
        return None;
    return m_vRowList[static_cast<size_t>(a) * 4 + k];
}

// One layer is enough here too: position (a, b) holds the top edges of the previous pair's cube
// until EndCube replaces them with those of the current cube.
int CMeshCTCoherences::GetSliceVertex(int a, int b, int edge) const
{
    // The previous pair shares the bottom face: edges 0 to 3 are its 4 to 7.
    if (edge < 0 || edge > 3 || a < 0 || a >= m_nWidth || b < 0 || b >= m_nHeight)
        return None;
    return m_vSliceList[(static_cast<size_t>(a) + static_cast<size_t>(b) * m_nWidth) * 4 + edge];
}

// Finds the vertex that an already visited cube put on this edge, or None. Columns, rows and pairs
// are visited in rising order, so only the cubes to the left, in the row below and in the previous
// pair can have one. Edges 5, 6 and 10 touch none of these and always need a new vertex.
int CMeshCTCoherences::FindEdgeVertex(int a, int b, int edge) const
{
    int k = None;
    switch (edge) {
    case 0:
        k = GetRowVertex(a, 0);
        // The second lookup matters in the first row, which has no cube below it: edge 0 can then
        // still be known from the previous pair. Edges 3 and 8 have the same kind of fallback for
        // the first column.
        return k != None ? k : GetSliceVertex(a, b, 0);
    case 1:
    case 2:
        return GetSliceVertex(a, b, edge);
    case 3:
        k = GetLeftVertex(3);
        return k != None ? k : GetSliceVertex(a, b, 3);
    case 4:
    case 9:
        return GetRowVertex(a, edge);
    case 7:
    case 11:
        return GetLeftVertex(edge);
    case 8:
        k = GetLeftVertex(8);
        return k != None ? k : GetRowVertex(a, 8);
    default:
        return None;
    }
}

// Records a vertex in each group its edge belongs to. Edge 10, for example, goes to the right and
// the row group, because both the next column and the next row will ask for it. Reused vertices
// have to be stored as well as new ones, or the chain would break at the following cube.
void CMeshCTCoherences::StoreEdgeVertex(int edge, int vertex)
{
    if (edge < 0 || edge > 11)
        return;
    if (RightSlot[edge] >= 0)
        m_nRight[RightSlot[edge]] = vertex;
    if (RowSlot[edge] >= 0)
        m_nRow[RowSlot[edge]] = vertex;
    if (SliceSlot[edge] >= 0)
        m_nSlice[SliceSlot[edge]] = vertex;
}

// Passes the finished cube's vertices on to its later neighbours: right edges become the left
// edges of the next column, and row and slice edges go into the lists. Entries of None are copied
// as well, so they wipe what an earlier cube left at this position.
void CMeshCTCoherences::EndCube(int a, int b)
{
    for (int k = 0; k < 4; ++k) {
        m_nLeft[k] = m_nRight[k];
        m_nRight[k] = None;
    }
    if (a >= 0 && a < m_nWidth) {
        std::copy(std::begin(m_nRow), std::end(m_nRow), m_vRowList.begin() + static_cast<ptrdiff_t>(a) * 4);
        if (b >= 0 && b < m_nHeight)
            std::copy(std::begin(m_nSlice), std::end(m_nSlice),
                      m_vSliceList.begin() + (static_cast<ptrdiff_t>(a) + static_cast<ptrdiff_t>(b) * m_nWidth) * 4);
    }
    std::fill(std::begin(m_nRow), std::end(m_nRow), None);
    std::fill(std::begin(m_nSlice), std::end(m_nSlice), None);
}

// The first cube of the next row has no left neighbour; without this it would pick up vertices
// from the far end of the row just done.
void CMeshCTCoherences::EndRow() { std::fill(std::begin(m_nLeft), std::end(m_nLeft), None); }

// The first row of the next pair has no row below it. The slice list is kept on purpose, since it
// is what links this pair to the next.
void CMeshCTCoherences::EndSlice() { std::fill(m_vRowList.begin(), m_vRowList.end(), None); }

// ---- CORVAMeshCT: setup and the pair pass ----------------------------------------

CORVAMeshCT::CORVAMeshCT() : m_pScratch(std::make_unique<CORVACTImage>())
{
    // A cube has 12 edges and needs at most 5 triangles, so these buffers, reused for every cube,
    // should not have to grow inside the loop.
    m_vCubePoints.reserve(12);
    m_vCubeTriangles.reserve(5);
}

CORVAMeshCT::~CORVAMeshCT() = default;

// Stores the pointers without taking ownership, so stack and mesh must outlive the run. The size
// comes from the stack's current image; with no stack or no image it stays 0 by 0, and RunPair
// then does nothing.
void CORVAMeshCT::SetupMesh(CObjCTImageStack* stack, CObjTriMesh* mesh, int firstImage, int lastImage, float threshold,
                            float originX, float originY, float originZ, float spacingX, float spacingY, float spacingZ,
                            int closedXY, int closedZ)
{
    m_pStack = stack;
    m_nFirstImage = firstImage;
    m_nLastImage = lastImage;
    m_fThreshold = threshold;
    m_nClosedXY = closedXY;
    m_nClosedZ = closedZ;
    m_pMesh = mesh;
    m_nRows = 0;
    m_nColumns = 0;
    if (stack) {
        if (const CORVACTImage* image = stack->GetCurrentImage(1))
            image->GetSize(m_nRows, m_nColumns);
    }
    m_Cubes.SetCubeGeometry(spacingX, spacingY, spacingZ, CORVAPoint(originX, originY, originZ));
}

void CORVAMeshCT::SetupPointCloud(CObjCTImageStack* stack, CObjPtCloud* cloud, int firstImage, int lastImage,
                                  float threshold, float originX, float originY, float originZ, float spacingX,
                                  float spacingY, float spacingZ, int closedXY, int closedZ)
{
    SetupMesh(stack, nullptr, firstImage, lastImage, threshold, originX, originY, originZ, spacingX, spacingY, spacingZ,
              closedXY, closedZ);
    m_pCloud = cloud;
}

// Positive means inside. A grey equal to the threshold gives -MinCornerValue and so counts as
// outside.
float CORVAMeshCT::SurfaceValue(float grey, float threshold) { return ClampAwayFromZero(grey - threshold); }

size_t CORVAMeshCT::PreparedWidth() const { return static_cast<size_t>(m_nColumns) + 2; }

// Builds the form RunPair reads: values relative to the threshold with a border one pixel wide on
// all sides, plus one bit per value that is set where it is positive. The border has the value of
// grey 0, so a closed outline can run round the image edge. An image with too few values is
// treated as border throughout.
void CORVAMeshCT::Prepare(const CORVACTImage& image, PreparedImage& out) const
{
    const size_t width = PreparedWidth();
    // At least one word stays unused and zero at the end of each row, because RunPair also reads
    // the word after the current one. A width of 100 fills 2 words and gets 3.
    const size_t words = width / 64 + 2;
    const size_t rows = static_cast<size_t>(m_nRows) + 2;
    const float outside = ClampAwayFromZero(-m_fThreshold);
    out.values.assign(rows * width, outside);
    out.bits.assign(rows * words, 0);
    const bool inside = image.m_Values.size() >= static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns);
    for (size_t r = 0; r < rows; ++r) {
        float* line = out.values.data() + r * width;
        if (inside && r >= 1 && r <= static_cast<size_t>(m_nRows)) {
            const float* source = image.m_Values.data() + (r - 1) * static_cast<size_t>(m_nColumns);
            for (int c = 0; c < m_nColumns; ++c)
                line[c + 1] = ClampAwayFromZero(source[c] - m_fThreshold);
        }
        uint64_t* bits = out.bits.data() + r * words;
        for (size_t w = 0; w * 64 < width; ++w) {
            uint64_t word = 0;
            const size_t end = std::min<size_t>(64, width - w * 64);
            const float* v = line + w * 64;
            for (size_t k = 0; k < end; ++k)
                word |= static_cast<uint64_t>(v[k] > 0.0f) << k;
            // Bit k of word w stands for prepared column w * 64 + k, which is image column w * 64
            // + k - 1.
            bits[w] = word;
        }
    }
}

// Reads an image, or makes the blank one, into the shared scratch image and prepares it. Returns
// false when the copy fails or the size differs; out is then untouched.
bool CORVAMeshCT::LoadImage(PreparedImage& out, int number)
{
    if (!m_pScratch)
        return false;
    CORVACTImage& image = *m_pScratch;
    if (number == BlankImage) {
        image.Create(m_nRows, m_nColumns, 0.0f);
    } else {
        if (!m_pStack || m_pStack->CopyImage(image, number, 0) != 0)
            return false;
        // Every image of a run has the size the setup took; another size
        // would be read outside its values.
        if (image.m_nRows != m_nRows || image.m_nColumns != m_nColumns ||
            image.m_Values.size() != static_cast<size_t>(m_nRows) * static_cast<size_t>(m_nColumns))
            return false;
    }
    Prepare(image, out);
    return true;
}

void CORVAMeshCT::ShowSliceStatus(int upper) const
{
    // Counts from 1: with images 3 to 5, upper image 4 shows as slice 2 of 3.
    const std::string text = "Meshing slice " + std::to_string(upper - m_nFirstImage + 1) + " of " +
                             std::to_string(m_nLastImage - m_nFirstImage + 1);
    SetStatus(text);
}

void CORVAMeshCT::MeshSlicePair(CObjTriMesh& mesh, const CORVACTImage& lower, const CORVACTImage& upper, int z)
{
    PreparedImage a, b;
    Prepare(lower, a);
    Prepare(upper, b);
    MeshPreparedPair(mesh, a, b, z);
}

void CORVAMeshCT::MeshPreparedPair(CObjTriMesh& mesh, const PreparedImage& lower, const PreparedImage& upper, int z)
{
    // RunPair writes to m_pMesh, so the given mesh takes its place for one pass and the target
    // from the setup is put back afterwards. The reduced run uses this to fill a local mesh.
    CObjTriMesh* previous = std::exchange(m_pMesh, &mesh);
    RunPair(lower, upper, z, PassTarget::Mesh);
    m_pMesh = previous;
}

void CORVAMeshCT::CollectSlicePairPoints(CObjPtCloud& cloud, const CORVACTImage& lower, const CORVACTImage& upper,
                                         int z)
{
    PreparedImage a, b;
    Prepare(lower, a);
    Prepare(upper, b);
    CObjPtCloud* previous = std::exchange(m_pCloud, &cloud);
    RunPair(a, b, z, PassTarget::Cloud);
    m_pCloud = previous;
}

// Meshes the layer between two prepared images, with z as the number of the lower one. Most cubes
// lie wholly on one side, so the sign bits are used to find the mixed ones, 64 columns at a time.
// Skipped cubes need no EndCube: a face with corners of one sign carries no vertex, so their
// neighbours have already stored None for it.
void CORVAMeshCT::RunPair(const PreparedImage& lower, const PreparedImage& upper, int z, PassTarget target)
{
    const int rows = m_nRows;
    const int columns = m_nColumns;
    const size_t width = PreparedWidth();
    const size_t words = width / 64 + 2;
    // The size test covers images prepared under other dimensions, which the row pointers below
    // would overrun.
    if (rows <= 0 || columns <= 0 || lower.values.size() != (static_cast<size_t>(rows) + 2) * width ||
        upper.values.size() != lower.values.size())
        return;
    const bool ring = m_nClosedXY == 1;
    // A closed outline takes in the border: with 3 rows the cubes run from -1 to 2, otherwise from
    // 0 to 1. Cube i uses prepared rows i + 1 and i + 2.
    const int firstRow = ring ? -1 : 0, lastRow = ring ? rows - 1 : rows - 2;
    const int firstColumn = ring ? -1 : 0, lastColumn = ring ? columns - 1 : columns - 2;
    // Cube positions c = j + 1 from firstColumn + 1 to lastColumn + 1; the
    // cube at c has its corners at c and c + 1 of the prepared rows.
    const size_t cFirst = static_cast<size_t>(firstColumn + 1);
    const size_t cLast = static_cast<size_t>(lastColumn + 1);
    float values[8];
    for (int i = firstRow; i <= lastRow; ++i) {
        const size_t r = static_cast<size_t>(i + 1);
        const float* a0 = lower.values.data() + r * width;
        const float* a1 = a0 + width;
        const float* b0 = upper.values.data() + r * width;
        const float* b1 = b0 + width;
        const uint64_t* sa0 = lower.bits.data() + r * words;
        const uint64_t* sa1 = sa0 + words;
        const uint64_t* sb0 = upper.bits.data() + r * words;
        const uint64_t* sb1 = sb0 + words;
        for (size_t w = cFirst >> 6; w <= (cLast >> 6); ++w) {
            // Joins the four pixel rows that bound this row of cubes. A bit in any means that at
            // least one of the four corners in that column is inside, a bit in all that every one
            // is.
            const uint64_t any = sa0[w] | sa1[w] | sb0[w] | sb1[w];
            const uint64_t all = sa0[w] & sa1[w] & sb0[w] & sb1[w];
            // Moves column c + 1 onto bit c, taking bit 63 from the following word, so that both
            // columns of a cube line up.
            const uint64_t anyNext = (any >> 1) | ((sa0[w + 1] | sa1[w + 1] | sb0[w + 1] | sb1[w + 1]) << 63);
            const uint64_t allNext = (all >> 1) | ((sa0[w + 1] & sa1[w + 1] & sb0[w + 1] & sb1[w + 1]) << 63);
            // A cube is mixed when at least one of its eight corners is inside but not all of
            // them.
            uint64_t mixed = (any | anyNext) & ~(all & allNext);
            // Clears positions outside cFirst to cLast in the first and last word. With an open
            // outline cFirst is 1, so bit 0, the cube that touches the left border, drops out.
            if (w == (cFirst >> 6))
                mixed &= ~uint64_t(0) << (cFirst & 63);
            // When cLast falls on bit 63 the whole word counts, and a shift by 64 would be
            // undefined.
            if (w == (cLast >> 6) && (cLast & 63) != 63)
                mixed &= (uint64_t(1) << ((cLast & 63) + 1)) - 1;
            while (mixed) {
                const size_t c = (w << 6) + static_cast<size_t>(std::countr_zero(mixed));
                // Clears the lowest set bit, so cubes come out in rising column order, as the
                // left-edge reuse requires.
                mixed &= mixed - 1;
                const int j = static_cast<int>(c) - 1;
                // Corners 0 to 3 go round the lower image and 4 to 7 the same way round the upper.
                // The edge numbers in the slot tables depend on this order.
                values[0] = a0[c];
                values[1] = a0[c + 1];
                values[2] = a1[c + 1];
                values[3] = a1[c];
                values[4] = b0[c];
                values[5] = b0[c + 1];
                values[6] = b1[c + 1];
                values[7] = b1[c];
                m_vCubePoints.clear();
                m_vCubeTriangles.clear();
                m_Cubes.TriangulateCubeAt(j, i, z, values, m_vCubePoints, m_vCubeTriangles);
                if (m_vCubePoints.empty())
                    continue;
                if (target == PassTarget::Mesh)
                    AddCubeToMesh(*m_pMesh, j + 1, i + 1);
                else
                    AddCubeToCloud(*m_pCloud, j + 1, i + 1);
            }
        }
        m_Coherences.EndRow();
    }
    m_Coherences.EndSlice();
}

// Turns the cube's own point indices into mesh indices, then adds its triangles with them. EndCube
// comes only after the last point, since it overwrites the entries that the lookups still need.
// Triangles that name a point outside the cube's list are dropped.
void CORVAMeshCT::AddCubeToMesh(CObjTriMesh& mesh, int a, int b)
{
    const size_t count = std::min<size_t>(m_vCubePoints.size(), 12);
    for (size_t p = 0; p < count; ++p)
        m_nIndexMap[p] = AddPointToMesh(mesh, a, b, m_vCubePoints[p]);
    m_Coherences.EndCube(a, b);
    for (const CORVAMeshTri& triangle : m_vCubeTriangles) {
        if (triangle.i0 < 0 || triangle.i1 < 0 || triangle.i2 < 0 || static_cast<size_t>(triangle.i0) >= count ||
            static_cast<size_t>(triangle.i1) >= count || static_cast<size_t>(triangle.i2) >= count)
            continue;
        CORVAMeshTri added = triangle;
        added.i0 = m_nIndexMap[triangle.i0];
        added.i1 = m_nIndexMap[triangle.i1];
        added.i2 = m_nIndexMap[triangle.i2];
        mesh.m_vTriangles.push_back(added);
    }
}

void CORVAMeshCT::AddCubeToCloud(CObjPtCloud& cloud, int a, int b)
{
    const size_t count = std::min<size_t>(m_vCubePoints.size(), 12);
    for (size_t p = 0; p < count; ++p)
        m_nIndexMap[p] = AddPointToCloud(cloud, a, b, m_vCubePoints[p]);
    m_Coherences.EndCube(a, b);
}

// The point's tag holds the number of the cube edge it lies on. A vertex already known on that
// edge is reused, which is what makes neighbouring cubes share points.
int CORVAMeshCT::AddPointToMesh(CObjTriMesh& mesh, int a, int b, const CORVAPt& point)
{
    const int edge = point.tag;
    int k = m_Coherences.FindEdgeVertex(a, b, edge);
    if (k == None) {
        k = static_cast<int>(mesh.m_vPoints.size());
        mesh.m_vPoints.push_back(point);
    }
    m_Coherences.StoreEdgeVertex(edge, k);
    return k;
}

int CORVAMeshCT::AddPointToCloud(CObjPtCloud& cloud, int a, int b, const CORVAPt& point)
{
    const int edge = point.tag;
    int k = m_Coherences.FindEdgeVertex(a, b, edge);
    if (k == None) {
        k = static_cast<int>(cloud.m_vPoints.size());
        // Cloud points carry the default colour, a zero normal and tag 0.
        CORVAPt added;
        added.x = point.x;
        added.y = point.y;
        added.z = point.z;
        cloud.m_vPoints.push_back(added);
    }
    m_Coherences.StoreEdgeVertex(edge, k);
    return k;
}

// ---- the plain runs ----------------------------------------------------------------

void CORVAMeshCT::RunStack(PassTarget target)
{
    orvena::platform::WaitCursor wait;
    const bool closedZ = m_nClosedZ == 1;
    // Upper images of the pairs, in order; the lower image of the first pair
    // is image first (open) or the blank at z number first - 1 (closed).
    std::vector<int> uppers;
    if (closedZ) {
        for (int k = m_nFirstImage; k <= m_nLastImage; ++k)
            uppers.push_back(k);
        // With images 3 to 5, closed gives the pairs blank-3, 3-4, 4-5 and 5-blank at z 2 to 5;
        // open gives 3-4 and 4-5 at z 3 and 4.
        uppers.push_back(BlankImage);
    } else {
        for (int k = m_nFirstImage + 1; k <= m_nLastImage; ++k)
            uppers.push_back(k);
    }
    PreparedImage lower, upper;
    if (!LoadImage(lower, closedZ ? BlankImage : m_nFirstImage))
        return;
    int z = closedZ ? m_nFirstImage - 1 : m_nFirstImage;
    m_Coherences.Init(m_nColumns + 1, m_nRows + 1);
    for (size_t p = 0; p < uppers.size(); ++p) {
        if (!LoadImage(upper, uppers[p])) {
            m_Coherences.Free();
            return;
        }
        // The last pair shows no status; in a closed run its upper is the blank image, which has
        // no slice number.
        if (p + 1 < uppers.size())
            ShowSliceStatus(uppers[p]);
        RunPair(lower, upper, z, target);
        // The upper image becomes the lower one of the next pair, so each is loaded and prepared
        // once; the old lower one's buffers are reused.
        std::swap(lower, upper);
        z = uppers[p];
    }
    m_Coherences.Free();
    if (target == PassTarget::Mesh) {
        SetStatus("Calculating normals...");
        m_pMesh->ComputeBoundingBox();
        m_pMesh->EnsureMeshEdges();
        m_pMesh->UpdateNormals(false);
    } else {
        m_pCloud->ComputeBoundingBox();
    }
    SetStatus("Ready");
}

void CORVAMeshCT::MeshStack()
{
    if (m_pMesh)
        RunStack(PassTarget::Mesh);
}

void CORVAMeshCT::BuildPointCloud()
{
    if (m_pCloud)
        RunStack(PassTarget::Cloud);
}

// ---- the reduced run -----------------------------------------------------------------

int CORVAMeshCT::MeshStackReduced(int blockSize, float maxEdgeLength, float minQuality, float tolerance)
{
    if (!m_pMesh)
        return Failed;
    m_nBlockSize = blockSize;
    m_fMaxEdgeLength = maxEdgeLength;
    m_fMinQuality = minQuality;
    m_fReductionTolerance = tolerance;
    m_fSecondLimit = 0.0f;
    orvena::platform::WaitCursor wait;
    const bool closedZ = m_nClosedZ == 1;
    const int firstLower = closedZ ? BlankImage : m_nFirstImage;
    const int lastLoop = closedZ ? m_nLastImage : m_nLastImage - 1;
    const int closingUpper = closedZ ? BlankImage : m_nLastImage;
    int start = closedZ ? m_nFirstImage : m_nFirstImage + 1;

    CObjTriMesh accumulated, block;
    // start is passed by reference and moves on with each block. With open images 0 to 9, a first
    // block that stops at image 4 sets start to 4, and the next block begins with the pair 4-5.
    if (MeshBlockReduced(accumulated, start, lastLoop, firstLower, closingUpper, 1) != Success)
        return Failed;
    int blocks = 1;
    // A block that stopped early hands back the plane it stopped at; the
    // next one begins there, up to the block whose loop runs through.
    while (!m_bBlockRanThrough) {
        if (MeshBlockReduced(block, start, lastLoop, firstLower, closingUpper, 0) != Success)
            return Failed;
        MergeBlocks(accumulated, block);
        block.Clear();
        ++blocks;
    }
    if (m_pMonitor)
        m_pMonitor->Log("Final Reducing\n");
    if (blocks == 1) {
        m_pMesh->m_vPoints = accumulated.m_vPoints;
        m_pMesh->m_vTriangles = accumulated.m_vTriangles;
    } else {
        // Blocks were reduced separately, so the joins between them are worked over here. Each of
        // the two stages gets half the tolerance: 0.2 becomes 0.1 per block and 0.1 here.
        m_Reducer.ReduceTriangles(accumulated, *m_pMesh, m_fReductionTolerance * 0.5f, m_fSecondLimit, m_fMinQuality, 1,
                                  5, m_fMaxEdgeLength);
    }
    CORVAMeshFunc().AlignNormals(*m_pMesh, *m_pMesh);
    SetStatus("Ready");
    return Success;
}

// Meshes pairs until the triangle count passes m_nBlockSize or the range ends, then reduces the
// result into output. The pair with closingUpper lies outside the loop, so a block that stops at
// the last loop image leaves exactly that pair to the next one.
int CORVAMeshCT::MeshBlockReduced(CObjTriMesh& output, int& start, int lastLoopImage, int firstLower, int closingUpper,
                                  int firstBlock)
{
    m_bBlockRanThrough = false;
    const bool first = firstBlock != 0;
    const int lowerNumber = first ? firstLower : start;
    int upperNumber = first ? start : start + 1;
    CObjTriMesh local;
    PreparedImage lower, upper;
    if (!LoadImage(lower, lowerNumber))
        return Failed;
    int z = lowerNumber == BlankImage ? m_nFirstImage - 1 : lowerNumber;
    const int firstPairLower = z;
    m_Coherences.Init(m_nColumns + 1, m_nRows + 1);
    bool ranThrough = true;
    for (; upperNumber <= lastLoopImage; ++upperNumber) {
        if (!LoadImage(upper, upperNumber)) {
            m_Coherences.Free();
            return Failed;
        }
        ShowSliceStatus(upperNumber);
        MeshPreparedPair(local, lower, upper, z);
        std::swap(lower, upper);
        z = upperNumber;
        // Tested after a complete pair, so a block always ends on an image plane. With a block
        // size of 0 or less, any pair that yields a triangle ends the block.
        if (local.m_vTriangles.size() > static_cast<size_t>(std::max(m_nBlockSize, 0))) {
            ranThrough = false;
            break;
        }
    }
    if (ranThrough) {
        if (!LoadImage(upper, closingUpper)) {
            m_Coherences.Free();
            return Failed;
        }
        MeshPreparedPair(local, lower, upper, z);
        start = m_nLastImage;
    } else {
        start = upperNumber;
    }
    m_Coherences.Free();
    if (m_pMonitor)
        m_pMonitor->LogFormat("Read Slice %d - %d\n", firstPairLower, start);
    m_bBlockRanThrough = ranThrough;
    output.Clear();
    // A block without surface is a valid result; output is then empty and MergeBlocks ignores it.
    if (local.m_vTriangles.empty())
        return Success;
    // Only a block that covers the entire stack gets the full tolerance, as no final reduction
    // follows it.
    const bool whole = first && ranThrough;
    m_Reducer.ReduceTriangles(local, output, whole ? m_fReductionTolerance : m_fReductionTolerance * 0.5f,
                              m_fSecondLimit, m_fMinQuality, 1, whole ? 50 : 2, m_fMaxEdgeLength);
    return Success;
}

// Appends a block and welds its lowest points to the highest points of what is there. The two
// share an image plane but no indices, so matching goes by position, within a share of the
// shortest edge.
void CORVAMeshCT::MergeBlocks(CObjTriMesh& accumulated, CObjTriMesh& block)
{
    if (block.m_vTriangles.empty())
        return;
    if (accumulated.m_vPoints.empty()) {
        accumulated.m_vPoints = block.m_vPoints;
        accumulated.m_vTriangles = block.m_vTriangles;
        accumulated.ComputeBoundingBox();
        return;
    }
    // A negative value marks an edge length that has not been computed yet.
    if (accumulated.m_fMinEdgeLength < 0.0f)
        accumulated.ComputeMinEdgeLength();
    if (block.m_fMinEdgeLength < 0.0f)
        block.ComputeMinEdgeLength();
    const float a = WeldEdgeShare * accumulated.m_fMinEdgeLength;
    const float b = WeldEdgeShare * block.m_fMinEdgeLength;
    accumulated.ComputeBoundingBox();
    float box[6];
    accumulated.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float top = box[5];

    CObjPtCloud candidates;
    for (size_t k = 0; k < accumulated.m_vPoints.size(); ++k) {
        const CORVAPt& point = accumulated.m_vPoints[k];
        if (point.z > top - a) {
            CORVAPt copy;
            copy.x = point.x;
            copy.y = point.y;
            copy.z = point.z;
            // The tag keeps the index in accumulated, so a hit in the grid leads straight to the
            // mesh point.
            copy.tag = static_cast<int32_t>(k);
            candidates.m_vPoints.push_back(copy);
        }
    }
    const CORVACloudGrid* grid = nullptr;
    if (!candidates.m_vPoints.empty()) {
        candidates.ComputeBoundingBox();
        candidates.ComputeAveragePointDistance();
        grid = candidates.GetCloudGrid(3.0f * candidates.GetAveragePointDistance());
    }
    std::vector<int32_t> map(block.m_vPoints.size());
    for (size_t k = 0; k < block.m_vPoints.size(); ++k) {
        const CORVAPt& point = block.m_vPoints[k];
        // Only points near the seam plane are looked up. The grid covers the copies in candidates,
        // so points appended to accumulated do not disturb it and are no weld targets themselves.
        if (grid && point.z < top + b) {
            if (const CORVAPt* found = grid->FindNearestPoint(point.x, point.y, point.z, a)) {
                map[k] = found->tag;
                continue;
            }
        }
        map[k] = static_cast<int32_t>(accumulated.m_vPoints.size());
        accumulated.m_vPoints.push_back(point);
    }
    for (const CORVAMeshTri& triangle : block.m_vTriangles) {
        CORVAMeshTri added = triangle;
        added.i0 = map[triangle.i0];
        added.i1 = map[triangle.i1];
        added.i2 = map[triangle.i2];
        // Two corners welded onto one point leave no triangle.
        if (added.i0 == added.i1 || added.i1 == added.i2 || added.i0 == added.i2)
            continue;
        accumulated.m_vTriangles.push_back(added);
    }
    // Edges and grid describe the mesh before the merge and would miss the new points and
    // triangles.
    accumulated.DeleteMeshEdges();
    accumulated.DeleteMeshGrid();
    accumulated.ComputeBoundingBox();
}

// ---- the sequential run ----------------------------------------------------------------

std::string CORVAMeshCT::STLHeader(const std::string& path)
{
    // Pads a short path with spaces and cuts a long one, so the header always has its fixed
    // length.
    return (path + std::string(STLHeaderSize, ' ')).substr(0, STLHeaderSize);
}

int CORVAMeshCT::OpenSTLFile(std::FILE** file, const std::string& path)
{
    *file = nullptr;
    m_strSTLPath = path;
    m_strSTLTempPath.clear();
    if (path.empty())
        return Failed;
    // The file is written under a new name beside the target and renamed
    // onto it once complete, so that a failed run leaves the target as it was.
    int descriptor = -1;
    // Tries a.stl.part, then a.stl.1.part up to a.stl.99.part. O_EXCL makes the open fail on a
    // name that exists, so no other file is overwritten; any error besides that ends the search.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        std::string candidate = path;
        if (attempt > 0)
            candidate.append(".").append(std::to_string(attempt));
        candidate.append(".part");
        descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0)
            m_strSTLTempPath = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (descriptor < 0)
        return Failed;
    *file = ::fdopen(descriptor, "wb");
    if (!*file) {
        ::close(descriptor);
        std::error_code ignored;
        std::filesystem::remove(m_strSTLTempPath, ignored);
        return Failed;
    }
    const std::string header = STLHeader(path);
    const uint32_t count = 0;
    // The count is not known yet; CloseSTLFile overwrites this 0 at the end.
    if (!WriteAll(*file, header.data(), header.size()) || !WriteAll(*file, &count, 4)) {
        DiscardSTLFile(file);
        return Failed;
    }
    return Success;
}

// May run twice for one failure, once where it happened and once in the caller: a null file skips
// fclose, and a second remove that finds nothing is ignored.
void CORVAMeshCT::DiscardSTLFile(std::FILE** file)
{
    if (*file)
        std::fclose(*file);
    *file = nullptr;
    if (!m_strSTLTempPath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_strSTLTempPath, ignored);
    }
}

// Writes the triangles still in the mesh, enters the final count and renames the file onto its
// target. The count field has 32 bits, so a larger total fails before anything more is written.
// The written parameter changes only on success.
int CORVAMeshCT::CloseSTLFile(std::FILE** file, uint32_t& written, CObjPtCloud& seam)
{
    if (!*file)
        return Failed;
    const size_t remaining = m_pMesh ? m_pMesh->m_vTriangles.size() : 0;
    if (static_cast<uint64_t>(written) + remaining > std::numeric_limits<uint32_t>::max() ||
        (remaining > 0 && WriteSTLTriangles(*file, seam, 0) != Success)) {
        DiscardSTLFile(file);
        return Failed;
    }
    const uint32_t total = written + static_cast<uint32_t>(remaining);
    bool ok = std::fflush(*file) == 0 && std::fseek(*file, STLHeaderSize, SEEK_SET) == 0 && WriteAll(*file, &total, 4);
    ok = std::fflush(*file) == 0 && ok;
    // The data must be on disk before the rename, otherwise a crash could leave the target name on
    // an incomplete file. The calls stand left of ok so that they run even after an earlier error.
    ok = ::fsync(::fileno(*file)) == 0 && ok;
    // The stream is gone after fclose even if that fails, so the pointer is cleared and
    // DiscardSTLFile only removes the file.
    const bool closed = std::fclose(*file) == 0;
    *file = nullptr;
    if (!ok || !closed) {
        DiscardSTLFile(file);
        return Failed;
    }
    std::error_code error;
    std::filesystem::rename(m_strSTLTempPath, m_strSTLPath, error);
    if (error) {
        DiscardSTLFile(file);
        return Failed;
    }
    written = total;
    return Success;
}

// Writes one record per triangle: 12 floats and two zero bytes, 50 bytes in all. Vertices near the
// bottom of the part take the coordinates of the nearest seam point, so both sides of a join hold
// identical values.
bool CORVAMeshCT::WriteTriangleRecords(std::FILE* file, const CObjPtCloud& seam, float snapDistance, float bottom)
{
    CObjTriMesh& mesh = *m_pMesh;
    const CORVACloudGrid* grid = seam.m_vPoints.empty() ? nullptr : seam.GetCachedCloudGrid();
    const size_t count = mesh.m_vTriangles.size();
    constexpr size_t RecordsPerWrite = 4096;
    std::vector<char> buffer;
    buffer.reserve(RecordsPerWrite * STLRecordSize);
    for (size_t k = 0; k < count; ++k) {
        if (k % 201 == 200)
            orvena::platform::Status().SetProgress(static_cast<int>(static_cast<uint64_t>(k) * 1000 / count));
        const CORVAMeshTri& triangle = mesh.m_vTriangles[k];
        float normal[3] = {0.0f, 0.0f, 0.0f};
        mesh.ComputeTriangleNormalAt(static_cast<int>(k), normal);
        for (float n : normal)
            AppendFloat(buffer, n);
        for (int c = 0; c < 3; ++c) {
            const CORVAPt& vertex = mesh.m_vPoints[triangle.Corner(c)];
            float x = vertex.x, y = vertex.y, z = vertex.z;
            if (grid && z < bottom + snapDistance) {
                if (const CORVAPt* found = grid->FindNearestPoint(x, y, z, snapDistance)) {
                    x = found->x;
                    y = found->y;
                    z = found->z;
                }
            }
            AppendFloat(buffer, x);
            AppendFloat(buffer, y);
            AppendFloat(buffer, z);
        }
        buffer.push_back(0);
        buffer.push_back(0);
        if (buffer.size() >= RecordsPerWrite * STLRecordSize) {
            if (!WriteAll(file, buffer.data(), buffer.size()))
                return false;
            buffer.clear();
        }
    }
    return WriteAll(file, buffer.data(), buffer.size());
}

// Writes the mesh as one part and, with keepTop, replaces the seam by the part's top points for
// the next one. The records have to go first, since they still snap to the seam of the previous
// part.
int CORVAMeshCT::WriteSTLTriangles(std::FILE* file, CObjPtCloud& seam, int keepTop)
{
    if (!m_pMesh || !file)
        return Failed;
    CObjTriMesh& mesh = *m_pMesh;
    mesh.ComputeBoundingBox();
    if (mesh.m_fMinEdgeLength < 0.0f)
        mesh.ComputeMinEdgeLength();
    const float a = WeldEdgeShare * mesh.m_fMinEdgeLength;
    float box[6];
    mesh.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    const float bottom = box[4], top = box[5];
    const bool written = WriteTriangleRecords(file, seam, a, bottom);
    if (keepTop) {
        seam.Clear();
        for (const CORVAPt& vertex : mesh.m_vPoints) {
            if (vertex.z > top - a) {
                CORVAPt copy;
                copy.x = vertex.x;
                copy.y = vertex.y;
                copy.z = vertex.z;
                seam.m_vPoints.push_back(copy);
            }
        }
    }
    if (!seam.m_vPoints.empty()) {
        seam.ComputeBoundingBox();
        seam.ComputeAveragePointDistance();
        // Building the grid here leaves it cached in the cloud, where WriteTriangleRecords picks
        // it up for the next part.
        seam.GetCloudGrid(3.0f * seam.GetAveragePointDistance());
    }
    orvena::platform::Status().SetProgress(0);
    return written ? Success : Failed;
}

// Uses m_pMesh as a buffer that is written out whenever it holds more than bufferSize triangles.
// With 0 or less, every pair that yields a triangle is written at once. The last part stays in the
// mesh afterwards.
int CORVAMeshCT::MeshStackToSTLFile(int bufferSize, const std::string& path)
{
    if (!m_pMesh)
        return Failed;
    orvena::platform::WaitCursor wait;
    std::FILE* file = nullptr;
    // Common exit for each failure: it frees the vertex lists, removes the partial file, resets
    // the progress and tells the user.
    const auto fail = [&]() {
        m_Coherences.Free();
        DiscardSTLFile(&file);
        orvena::platform::Status().SetProgress(0);
        orvena::platform::Ui().Message(MeshingFailedMessage);
        return Failed;
    };
    if (OpenSTLFile(&file, path) != Success)
        return fail();
    uint32_t written = 0;
    CObjPtCloud seam;
    const bool closedZ = m_nClosedZ == 1;
    const int lastLoop = closedZ ? m_nLastImage : m_nLastImage - 1;
    const int closingUpper = closedZ ? BlankImage : m_nLastImage;
    PreparedImage lower, upper;
    if (!LoadImage(lower, closedZ ? BlankImage : m_nFirstImage))
        return fail();
    int z = closedZ ? m_nFirstImage - 1 : m_nFirstImage;
    m_Coherences.Init(m_nColumns + 1, m_nRows + 1);
    for (int i = closedZ ? m_nFirstImage : m_nFirstImage + 1; i <= lastLoop; ++i) {
        if (!LoadImage(upper, i))
            return fail();
        ShowSliceStatus(i);
        MeshPreparedPair(*m_pMesh, lower, upper, z);
        std::swap(lower, upper);
        z = i;
        const size_t triangles = m_pMesh->m_vTriangles.size();
        if (triangles > static_cast<size_t>(std::max(bufferSize, 0))) {
            SetStatus("Storing...");
            if (static_cast<uint64_t>(written) + triangles > std::numeric_limits<uint32_t>::max() ||
                WriteSTLTriangles(file, seam, 1) != Success)
                return fail();
            written += static_cast<uint32_t>(triangles);
            // Point indices start again at 0 after this, so the lists with the old indices must be
            // emptied before the next pair, which would otherwise refer to points that are gone.
            m_pMesh->Clear();
            // Parts share no vertex indices; the seam cloud joins them.
            m_Coherences.Free();
            m_Coherences.Init(m_nColumns + 1, m_nRows + 1);
        }
    }
    if (!LoadImage(upper, closingUpper))
        return fail();
    // The closing pair is always left to this call, so CloseSTLFile writes its triangles together
    // with whatever the loop left in the buffer.
    MeshPreparedPair(*m_pMesh, lower, upper, z);
    m_Coherences.Free();
    if (CloseSTLFile(&file, written, seam) != Success)
        return fail();
    SetStatus("Ready");
    return Success;
}
