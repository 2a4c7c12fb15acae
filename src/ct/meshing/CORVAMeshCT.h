#pragma once
// Slice-pair marching cubes of CT image stacks: the images of a stack are
// walked two neighbouring images at a time, every cube between them is
// triangulated by marching cubes (classic table), and every edge vertex is
// made exactly once through the coherence lists, which remember the vertices
// already made by the previous cube of the row, the previous row and the
// previous slice pair. Only two images and the lists are held at a time.
//
// Runs: the plain mesh (MeshStack), the point cloud of the edge crossings
// (BuildPointCloud), the reduced run in blocks of slice pairs
// (MeshStackReduced) and the sequential run that streams the triangles into
// a binary STL file (MeshStackToSTLFile). Calling order: one setup, then one
// run; an object serves one run.
//
// Cube numbering: x is the image column, y the image row, z runs from the
// lower to the upper image of a pair; corners and edges as in marching cubes
// (edges 0-3 around the bottom face from corner 0, 4-7 around the top face,
// 8-11 upwards from corners 0-3). The cube at column j, row i between images
// z and z + 1 has its corner 0 at origin + (j dx, i dy, z dz); its position
// in the coherence lists is (j + 1, i + 1), so that the ring of cubes added
// when the run is closed in XY has position 0.
//
// User-interface thread only.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "mesh/resolution/CReduceSTLFunc.h"
#include "objects/CORVAMeshTri.h"
#include "volume/grids/CMarchingCubes33.h"

class CORVACTImage;
class CObjCTImageStack;
class CObjPtCloud;
class CObjTriMesh;

// Vertex indices of the edges shared with cubes already made; -1 = none.
class CMeshCTCoherences {
public:
    CMeshCTCoherences();
    virtual ~CMeshCTCoherences();

    // width = cube positions per row (columns + 1), height = rows + 1.
    void Init(int width, int height);
    void Free();

    // The vertex of edge `edge` of the cube at (a, b) made by an earlier cube,
    // or -1.
    int FindEdgeVertex(int a, int b, int edge) const;
    // Remembers the vertex of an edge of the current cube for the cubes after
    // it; an edge outside 0 ... 11 is ignored.
    void StoreEdgeVertex(int edge, int vertex);
    // Hands the current cube's slots on to the lists and empties them.
    void EndCube(int a, int b);
    void EndRow();
    void EndSlice();

    // The parts of FindEdgeVertex one by one (-1 when the edge has no such
    // neighbour).
    int GetLeftVertex(int edge) const;
    int GetRowVertex(int a, int edge) const;
    int GetSliceVertex(int a, int b, int edge) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

    // Slots: left holds edges 3, 7, 8, 11 of the current cube (the previous
    // cube's 1, 5, 9, 10); right edges 1, 5, 9, 10 for the next cube; row
    // edges 2, 6, 10, 11 for the next row; slice edges 4, 5, 6, 7 for the
    // next pair.
    int32_t m_nLeft[4];
    int32_t m_nRight[4];
    int32_t m_nRow[4];
    int32_t m_nSlice[4];

private:
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // Per position a of the previous row: its edges 2, 6, 10, 11.
    std::vector<int32_t> m_vRowList;
    // Per position (a, b) of the previous pair: its edges 4, 5, 6, 7.
    std::vector<int32_t> m_vSliceList;
};

class CORVAMeshCT : public CORVABase {
public:
    // Results of MeshStackReduced and MeshBlockReduced.
    static constexpr int Success = 0;
    static constexpr int Failed = -1;
    // A surface value is moved at least this far from zero (0 counts as
    // outside).
    static constexpr float MinCornerValue = 0.003f;
    // Blocks weld and the sequential parts snap within this share of the
    // shortest edge length.
    static constexpr float WeldEdgeShare = 0.9f;
    static constexpr int STLHeaderSize = 80;
    static constexpr int STLRecordSize = 50;

    CORVAMeshCT();
    ~CORVAMeshCT() override;
    CORVAMeshCT(const CORVAMeshCT&) = delete;
    CORVAMeshCT& operator=(const CORVAMeshCT&) = delete;

    // Image range in the stack's working image numbers; threshold 0 ... 1;
    // origin and spacings in mm; the flags are 1 to close the surface at the
    // image border (XY) and before the first and after the last image (Z).
    void SetupMesh(CObjCTImageStack* stack, CObjTriMesh* mesh, int firstImage, int lastImage, float threshold,
                   float originX, float originY, float originZ, float spacingX, float spacingY, float spacingZ,
                   int closedXY, int closedZ);
    void SetupPointCloud(CObjCTImageStack* stack, CObjPtCloud* cloud, int firstImage, int lastImage, float threshold,
                         float originX, float originY, float originZ, float spacingX, float spacingY, float spacingZ,
                         int closedXY, int closedZ);

    // Fills the output mesh; then its box, adjacency and normals. An image the
    // stack cannot deliver ends the run quietly with what was made so far.
    void MeshStack();
    // Fills the output cloud with every edge crossing once, then its box.
    void BuildPointCloud();

    // Blocks of slice pairs, each reduced as soon as it holds more than
    // blockSize triangles, welded and reduced once more. Success, or Failed
    // when an image cannot be loaded (the output mesh is then left as it was).
    int MeshStackReduced(int blockSize, float maxEdgeLength, float minQuality, float tolerance);
    // One block from image `start` (in: its first upper image, out: where the
    // next block begins); `lastLoopImage` is the last upper image of the
    // loop, `firstLower` the run's first lower image, `closingUpper` the
    // upper image of the closing pair (-1 = the blank image).
    int MeshBlockReduced(CObjTriMesh& output, int& start, int lastLoopImage, int firstLower, int closingUpper,
                         int firstBlock);
    // Appends block B to A, welding B's points near A's top onto A's.
    void MergeBlocks(CObjTriMesh& accumulated, CObjTriMesh& block);

    // Meshes the range into a binary STL file, flushing the mesh whenever it
    // holds more than bufferSize triangles. Success, or Failed when the file
    // cannot be written or an image cannot be loaded; the partial file is
    // then removed and "Meshing failed!" is shown.
    int MeshStackToSTLFile(int bufferSize, const std::string& path);
    // Writes the output mesh's triangles at the file position, snapping its
    // bottom vertices onto the seam cloud; with keepTop the seam cloud then
    // takes the mesh's top vertices. 0, or -1 when a write fails.
    int WriteSTLTriangles(std::FILE* file, CObjPtCloud& seam, int keepTop);
    // Opening and closing steps of the sequential run: the header (the path
    // padded with blanks and cut to 80 characters) and count 0; the remaining
    // triangles, the count at byte 80 and the close. 0, or -1 on failure
    // (the file is then closed and *file null).
    int OpenSTLFile(std::FILE** file, const std::string& path);
    int CloseSTLFile(std::FILE** file, uint32_t& written, CObjPtCloud& seam);
    // The 80 header bytes for a path.
    static std::string STLHeader(const std::string& path);

    // The pair pass between two images; z = image number of the lower image.
    void MeshSlicePair(CObjTriMesh& mesh, const CORVACTImage& lower, const CORVACTImage& upper, int z);
    void CollectSlicePairPoints(CObjPtCloud& cloud, const CORVACTImage& lower, const CORVACTImage& upper, int z);
    // The cube in the scratch at position (a, b) = (column + 1, row + 1).
    void AddCubeToMesh(CObjTriMesh& mesh, int a, int b);
    void AddCubeToCloud(CObjPtCloud& cloud, int a, int b);
    // Single-point forms: the vertex index of one cube point.
    int AddPointToMesh(CObjTriMesh& mesh, int a, int b, const CORVAPt& point);
    int AddPointToCloud(CObjPtCloud& cloud, int a, int b, const CORVAPt& point);

    // Pure values of a cube: grey values minus the threshold (minus the
    // threshold outside the image), moved at least MinCornerValue from zero.
    static float SurfaceValue(float grey, float threshold);

    // Run parameters of the reduced run.
    float m_fReductionTolerance = 0.0f;
    float m_fSecondLimit = 0.0f;
    float m_fMinQuality = 0.0f;
    float m_fMaxEdgeLength = 0.0f;
    int32_t m_nBlockSize = 0;

    int32_t m_nClosedXY = 0;
    int32_t m_nClosedZ = 0;

private:
    enum class PassTarget { Mesh, Cloud };
    // One image as the pair pass reads it: the surface values of rows -1 to
    // rows and columns -1 to columns (the border outside the image), row by
    // row, and beside them their signs as bit sets (bit c of a row: value c
    // above 0), so that cubes whose eight corners share one sign are passed
    // over 64 at a time. Each image is prepared once, for both its pairs.
    struct PreparedImage {
        std::vector<float> values;
        std::vector<uint64_t> bits;
    };
    size_t PreparedWidth() const;
    void Prepare(const CORVACTImage& image, PreparedImage& out) const;
    // The image of a number prepared into `out` (-1 = the blank image, grey
    // 0); false when the stack cannot deliver it at the size the setup took.
    bool LoadImage(PreparedImage& out, int number);
    void RunStack(PassTarget target);
    void RunPair(const PreparedImage& lower, const PreparedImage& upper, int z, PassTarget target);
    void MeshPreparedPair(CObjTriMesh& mesh, const PreparedImage& lower, const PreparedImage& upper, int z);
    void ShowSliceStatus(int upper) const;
    // Writes the records of triangles [first, last) of the output mesh.
    bool WriteTriangleRecords(std::FILE* file, const CObjPtCloud& seam, float snapDistance, float bottom);
    void DiscardSTLFile(std::FILE** file);

    CReduceSTLFunc m_Reducer;
    CObjCTImageStack* m_pStack = nullptr;
    int32_t m_nFirstImage = 0;
    int32_t m_nLastImage = 0;
    int32_t m_nRows = 0;
    int32_t m_nColumns = 0;
    float m_fThreshold = 0.0f;
    CMarchingCubes33 m_Cubes;
    CObjTriMesh* m_pMesh = nullptr;
    CObjPtCloud* m_pCloud = nullptr;
    std::vector<CORVAPt> m_vCubePoints;
    int32_t m_nIndexMap[12] = {};
    std::vector<CORVAMeshTri> m_vCubeTriangles;
    CMeshCTCoherences m_Coherences;
    // Where the stack copies each image before it is prepared.
    std::unique_ptr<CORVACTImage> m_pScratch;
    // Sequential run: the target path and the temporary file written beside
    // it, renamed onto the target when the file is complete.
    std::string m_strSTLPath;
    std::string m_strSTLTempPath;
    // Set by MeshBlockReduced when its loop ran through to the closing pair.
    bool m_bBlockRanThrough = false;
};
