#pragma once
// The commands on CT image stacks and their helpers: the 2D point cloud of one
// image (marching squares), the 3D point cloud and the 3D mesh of an image
// range, the inversion of the current image, re-sampling, the subvoxeling
// options, the two stack loaders, slice-wise meshing with explicit values,
// and the morphological clean-up of voxel model files (".rek").
//
// One object per command, created on the stack; every stack command works on
// each CT image stack of the selection in turn with one dialog object, and
// leaves other objects alone. Thresholds are grey values 0 ... 1, shown in
// the dialogs in percent. A command that changes a stack's threshold or
// reduction for its work saves the stack's working state before and restores
// it afterwards. Results go into the document with the stack as source and
// the status text "Generated"; CT point clouds get the colour 0x0000FF.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CORVACTImage;
class CORVAObject;
class CObjCTImageStack;
class CObjPtCloud;
class CObjTriMesh;

class CORVACTTools : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failed = -1;
    // Results of MeshStackSlices.
    static constexpr int MeshInMesh = 0;
    static constexpr int MeshInFile = 1;

    static constexpr uint32_t CloudColor = 0x0000FF;
    static constexpr uint32_t PointColor = 0xD0D0C0;
    static constexpr const char* GeneratedStatus = "Generated";
    static constexpr const char* StackStatus = "CT-Images";
    static constexpr const char* MeshingFailedMessage = "Meshing failed!";
    // Marching squares moves a corner value at least this far from zero.
    static constexpr float MinCornerValue = 0.003f;

    CORVACTTools();
    ~CORVACTTools() override;

    // The six commands, on the CT image stacks among the objects.
    void Build2DPointcloud(const std::vector<CORVAObject*>& selection);
    void Build3DPointcloud(const std::vector<CORVAObject*>& selection);
    void InvertCurrentImages(const std::vector<CORVAObject*>& selection);
    void ResampleVoxelModel(const std::vector<CORVAObject*>& selection);
    void Build3DMesh(const std::vector<CORVAObject*>& selection);
    void Subvoxeling(const std::vector<CORVAObject*>& selection);

    // Block-wise meshing of the stack's voxel model file (threshold 0 ... 1;
    // tolerance <= 0 means no reduction). 0, or -1 when the meshing failed or
    // was cancelled.
    int MeshVoxelModel(CObjTriMesh* mesh, CObjCTImageStack* stack, float threshold, float reductionEdgeLength,
                       float reductionQuality, float reductionTolerance);

    // Marching squares over one image: every crossing of the threshold on a
    // cell edge once, at height z; (xOrigin, yOrigin) is pixel (0, 0).
    void ContourImage(CObjPtCloud* cloud, const CORVACTImage& image, float threshold, float xOrigin, float yOrigin,
                      float xSpacing, float ySpacing, float z);
    // Appends the point (x + fx dx, y + fy dy, z).
    void AddContourPoint(CObjPtCloud* cloud, float fx, float fy, float dx, float dy, float x, float y, float z);

    // Loaders. The names run in descending order; the prefix is the first
    // name up to its first digit ("noname" when it starts with one).
    int AskImageFiles(std::vector<std::string>& names, std::string& folder, std::string& prefix,
                      std::string& extension);
    int AskImageParameters(float& pixelSize, float& sliceDistance);
    void LoadImageStack();
    void LoadVoxelModel();
    // The names-to-prefix and ordering rules of AskImageFiles on names
    // without folder.
    static void OrderImageNames(std::vector<std::string>& names, std::string& prefix, std::string& extension);

    // Every value v of the image becomes 1 - v, every count 1.
    void InvertImage(CORVACTImage& image);

    void BuildPointCloudRange(CObjPtCloud* cloud, CObjCTImageStack* stack, int firstImage, int lastImage,
                              float threshold, int reductionXY, int reductionZ, int closedXY, int closedZ);
    void MeshAllImages(CObjTriMesh* mesh, CObjCTImageStack* stack, float threshold);
    void BuildPointCloudAllImages(CObjPtCloud* cloud, CObjCTImageStack* stack, float threshold);

    // Slice-wise meshing with every value given: MeshInMesh when the mesh
    // holds the result, MeshInFile when it went to the file (or Failed when
    // the file could not be written), or the reduced run's result.
    int MeshStackSlices(CObjTriMesh* mesh, CObjCTImageStack* stack, int firstImage, int lastImage, float threshold,
                        int skipXY, int skipZ, int closedXY, int closedZ, int reduction, int blockSize,
                        float maxSideLength, float triangleQuality, float tolerance, int sequential, int bufferSize,
                        const std::string& fileName);

    // Morphological opening of a voxel model file: minimum filter, removal of
    // the material particles below minVolume (mm^3), maximum filter, over
    // the half-open voxel window. 0, or -1 on failure.
    void MorphFilterVoxelModel();
    int MorphFilter(const std::string& inputPath, const std::string& outputPath, int x0, int x1, int y0, int y1, int z0,
                    int z1, int radius, float threshold, float minVolume);
    int AskFilterFiles(std::string& inputPath, std::string& outputPath);
    int ReadVoxelModelInfo(const std::string& path, int& width, int& height, int& slices, float& threshold);
    // (2 x working pixel size x + working slice distance) / 30, in mm.
    float GetTenthOfMeanVoxelEdge(CObjCTImageStack* stack);

    // All 0 after construction; 0 lets the stack choose the reduction from
    // its memory budget.
    int32_t m_nReductionXY = 0;
    int32_t m_nReductionZ = 0;
    int32_t m_nClosedXY = 0;
    int32_t m_nClosedZ = 0;
};
