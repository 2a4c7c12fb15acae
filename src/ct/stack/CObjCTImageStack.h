#pragma once
// A CT volume as a document object (kind 14, display mode 6). The source is
// a series of bitmap or 8-bit TIFF slice files (names relative to the data
// folder), a voxel model file (".rek") or a headerless raw volume file. The
// stack never holds the whole volume: it keeps a working geometry (equal to
// the source, reduced by integer factors, or resampled), builds working
// images slice by slice on demand and keeps the last few in a first-in
// first-out cache; a volume file stays open for that.
//
// Placement: with Tc, Tr the power-of-two texture sizes of the working
// columns and rows, px, py the working pixel sizes, S the working slices and
// dz the working slice distance, the drawing rectangle is x0 = -Tc*px/2 ..
// x1 = Tc*px/2, y0 = -Tr*py/2 .. y1 = Tr*py/2, and slice k lies at
// z = z0 + k*dz with z0 = -(S-1)*dz/2. Working pixel (c, r) covers
// [x0 + c*px, x0 + (c+1)*px] x [y0 + r*py, y0 + (r+1)*py]; the image fills
// the lower left of the rectangle, the rest shows black filler.
//
// With a subvoxel neighbourhood n > 0 the images handed out are locally
// normalised: near the threshold surface every box of (2n)^3 voxels is
// shifted so that its mid-range meets the global threshold (the processed
// images). Grey values run from 0 (black) to 1 (white); thresholds likewise.
//
// Image pointers point into a cache and stay valid until the next call that
// may fill a cache. User-interface thread only; the caches are not guarded.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ct/images/CTFile.h"
#include "objects/CORVAObject.h"

class CORVACTImage;

// One cached working image.
struct CTWorkingImageRecord {
    CTWorkingImageRecord();
    ~CTWorkingImageRecord();
    CTWorkingImageRecord(CTWorkingImageRecord&&) noexcept;
    CTWorkingImageRecord& operator=(CTWorkingImageRecord&&) noexcept;
    std::unique_ptr<CORVACTImage> image;
    int32_t slice = -1;
};

// One cached processed image: the image, its working slice and the cell
// slices whose contributions it still has to receive (cell slice h is the
// layer of cells between working slices h and h + 1), ascending.
struct CTProcessedImageRecord {
    CTProcessedImageRecord();
    ~CTProcessedImageRecord();
    CTProcessedImageRecord(CTProcessedImageRecord&&) noexcept;
    CTProcessedImageRecord& operator=(CTProcessedImageRecord&&) noexcept;
    std::unique_ptr<CORVACTImage> image;
    int32_t slice = -1;
    std::vector<int32_t> pending;
};

class CObjCTImageStack : public CORVAObject {
public:
    // Source types.
    static constexpr int SourceUnusable = -1;
    static constexpr int SourceBitmaps = 0;
    static constexpr int SourceTiffs = 1;
    static constexpr int SourceRek = 2;
    static constexpr int SourceRaw = 3;
    // Working modes.
    static constexpr int ModeReduced = -1;
    static constexpr int ModeSource = 0;
    static constexpr int ModeResampledXY = 1;
    static constexpr int ModeResampledZ = 2;
    static constexpr int ModeResampledXYZ = 3;
    // Fixed geometry of a headerless raw volume file.
    static constexpr int RawColumns = 1008;
    static constexpr int RawRows = 1008;
    static constexpr int RawSlices = 431;
    static constexpr int RawBits = 16;
    static constexpr float RawPixelSize = 0.080505438f;   // mm, also the slice distance
    // Corner values of a cell keep at least this distance from 0.
    static constexpr float CellValueMargin = 0.003f;

    // Empty: no source, threshold -1.
    CObjCTImageStack();
    // Closes the volume file, empties both caches.
    ~CObjCTImageStack() override;

    // ---- virtual operations ----------------------------------------------------

    // The ray against the rectangle of the current image; the two integer
    // outputs are the pixel column and row (a hit on the filler gives the last
    // column or row). The distance of the hit, or -1.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The centre is (0, 0, 0).
    void ComputeCenter() override;
    // Stacks are not transformed.
    void Transform(const CORVAQTrafo& trafo) override;
    // Pass 1 the textured rectangle, 2 its outline in white, 7 both with the
    // outline in (1.0, 0.1, 0.7); every pass shows "Image %d of %d" (or
    // "Original image %d of %d" while the document shows unprocessed images)
    // in status pane 0. The label argument is not used.
    void Draw(int pass, int label) override;
    // Replaces the text with the name, size and box lines.
    void GetInfo(std::string& text) override;
    // Workspaces keep no stack: both read and write nothing and return true.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    // UpdateExtent.
    void ComputeBoundingBox() override;

    // ---- sources ---------------------------------------------------------------

    // A series of slice files (names relative to the data folder) with the
    // extension "bmp" or "tif" (any case); pixel size and slice distance in
    // mm. 0, or -1 (unusable extension, no names, slice 0 unreadable).
    int LoadImageSeries(const std::vector<std::string>& names, float pixelSize, float sliceDistance,
                        const std::string& extension);
    // A ".rek" file (extension in any case), any other extension a raw volume
    // file. 0 or -1.
    int LoadVolumeFile(const std::string& path);
    int OpenRekFile(const std::string& path);
    int OpenRawFile(const std::string& path);
    // Closes the volume file, empties the names, threshold -1, current image
    // 0, working mode 0, empties both caches.
    void ResetSource();
    void CloseSource();
    void ClearCaches();
    // Source slice `index` into the image; 0 or -1.
    int ReadSourceSlice(CORVACTImage& image, int index);

    // ---- working geometry --------------------------------------------------------

    // Integer reduction: f in x and y, g in z; a zero factor gives both the
    // count of memory-budget parts the working volume needs. Sets current
    // image 0 and empties the caches; the extent is not recomputed.
    void SetReduction(int f, int g);
    // Stores the factors as SetReduction works them out, nothing else.
    void ComputeReduction(int f, int g);
    // Resampling to C x R x S. Fewer than 2 columns or rows, or fewer than 1
    // slice, is refused with -1 and changes nothing; else 0.
    int SetWorkingSize(int columns, int rows, int slices);
    void GetWorkingSize(int& columns, int& rows, int& slices) const;
    // 0 when the image has the working rows and columns, else -1.
    int HasWorkingSize(const CORVACTImage& image) const;
    // Bytes of the working volume at the source's bits per value.
    double GetVolumeBytes() const;
    void SaveWorkingState();
    // Copies the saved state back (threshold included) and empties both
    // caches; factors and extent stay.
    void RestoreWorkingState();
    // Threshold (computed when unknown, not stored), centre of the first
    // pixel, working pixel sizes and z of the current image.
    void GetSliceGeometry(float& threshold, float& x, float& y, float& px, float& py, float& z);
    // With working mode -1 or 0 first SetReduction(f, g); then the centre of
    // the first sample, z0 and the working pixel sizes and slice distance.
    void GetVolumeGeometry(int f, int g, float& x, float& y, float& z0, float& px, float& py, float& dz);
    // Rectangle and z range from the working geometry, stored as the box.
    void UpdateExtent();

    // ---- images ------------------------------------------------------------------

    // The working image of slice k into `image` (all zero on failure); 0 or -1.
    int BuildWorkingImage(CORVACTImage& image, int slice);
    // The cached working image of the slice (black when it cannot be built).
    CORVACTImage* GetOrgImage(int slice);
    // The processed image when n > 0 and `unprocessed` is not 1, else the
    // working image.
    CORVACTImage* GetImage(int slice, int unprocessed);
    // A copy of what GetImage gives; -1 when there is none, else 0.
    int CopyImage(CORVACTImage& destination, int slice, int unprocessed);
    // GetImage of the current index (logs the caches when the index moved).
    CORVACTImage* GetCurrentImage(int unprocessed);
    void LogCaches();

    // ---- threshold and subvoxel processing ------------------------------------

    // Histogram threshold of the working images (CTThresholdMode: 0 the
    // middle slice's 1 % centre, otherwise Otsu over every CTThresholdSliceStep-th
    // slice); stores nothing. Writes "layer_1_%04d.bmp" files when
    // CTExportLayers is set.
    float ComputeGlobalThreshold();
    // The stored threshold when 0 or more, else a computed one (not stored).
    float GetThreshold();
    void SetThreshold(float threshold);
    // Neighbourhood n (0 = off) and calibration factor; cache size
    // max(4n - 1, 1); empties both caches.
    void SetSubvoxelParams(int neighbourhood, float factor);
    void GetSubvoxelParams(int& neighbourhood, float& factor) const;
    // The eight corner values (grey - threshold, at least 0.003 away from 0,
    // a value at the threshold counting as below) of the cell with lower
    // corner (column, row) between slice images A (lower) and B (upper), in
    // the order (c,r), (c+1,r), (c+1,r+1), (c,r+1) of A, then of B. A corner
    // outside the images counts as grey 0. Uses GetThreshold.
    void ComputeCellValues(const CORVACTImage& A, const CORVACTImage& B, int column, int row, float values[8]);
    // The same with the threshold given.
    static void ComputeCellValues(const CORVACTImage& A, const CORVACTImage& B, int column, int row, float threshold,
                                  float values[8]);
    // The processed image of the working slice (into the processed cache).
    CORVACTImage* GetProcessedImage(int slice);
    // The processed-image record of the slice, created when missing.
    CTProcessedImageRecord* GetWorkImage(int slice);
    // Opens "Greyvals" (20 bins over 0 .. 1) and returns its 1 % centre.
    float ShowGreyHistogram(const CORVACTImage& image);
    // (minimum + maximum) / 2; 0 for an empty list.
    static float MidRange(const std::vector<float>& values);

    // ---- display, picking, profile, stepping ----------------------------------

    // The value at (column, row) of the current image; 0 outside it.
    float GetGreyValue(int column, int row);
    // GetGreyValue x (2^bits - 1), rounded half away from zero.
    int GetAbsoluteValue(int column, int row);
    // The current image's values of the pixels the segment a -> b crosses in
    // x and y, in order.
    void CollectProfile(const float a[3], const float b[3], std::vector<float>& values);
    // The lines through p and q along `direction` cut with the plane of the
    // current image; opens the plot window "Greyvalue Profile" with the
    // profile between the two points over the indices 0 .. count - 1.
    void ShowGreyValueProfile(const float p[3], const float q[3], const float direction[3]);
    // 0, or -1 at the end (the current image stays there).
    int ShowNextImage();
    int ShowPreviousImage();
    // Runs the "Goto Slice" dialog: 0 with a number 1 .. working slices, else
    // -1 and the current image stays.
    int GoToImage();

    // z of working slice k.
    float SliceZ(int slice) const { return m_fZ0 + static_cast<float>(slice) * m_fWorkSliceDist; }

    // ---- data --------------------------------------------------------------------

    std::vector<std::string> m_FileNames;
    int32_t m_nCurrentImage = 0;
    int32_t m_nSourceType = SourceUnusable;
    int32_t m_nSourceRows = 0;
    int32_t m_nSourceColumns = 0;
    int32_t m_nSourceSlices = 0;
    float m_fSourcePixelSize = 0.0f;   // mm
    float m_fWorkPixelSizeX = 0.0f;    // mm
    float m_fWorkPixelSizeY = 0.0f;    // mm
    float m_fSourceSliceDist = 0.0f;   // mm
    float m_fWorkSliceDist = 0.0f;     // mm
    float m_fX0 = 0.0f, m_fX1 = 0.0f, m_fY0 = 0.0f, m_fY1 = 0.0f, m_fZ0 = 0.0f, m_fZ1 = 0.0f;
    int32_t m_nWorkColumns = 0;
    int32_t m_nWorkRows = 0;
    int32_t m_nWorkSlices = 0;
    int32_t m_nWorkingMode = ModeSource;
    std::deque<CTWorkingImageRecord> m_OrgCache;      // oldest first
    std::deque<CTProcessedImageRecord> m_WorkCache;   // oldest first
    CTFilePtr m_VolumeFile;
    int16_t m_nBitsPerValue = 8;
    uint8_t m_bFileOpen = 0;
    int32_t m_nReductionXY = 1;
    int32_t m_nReductionZ = 1;
    int32_t m_nSubvoxelNeighbourhood = 0;
    float m_fCalibrationFactor = 1.0f;
    int32_t m_nCacheSize = 1;
    float m_fThreshold = -1.0f;

    struct WorkingState {
        int32_t columns = 0, rows = 0, slices = 0;
        float pixelSizeX = 0.0f, pixelSizeY = 0.0f, sliceDist = 0.0f;
        int32_t mode = ModeSource;
        float threshold = -1.0f;
    };
    WorkingState m_SavedState;
    int32_t m_nLastLoggedImage = -1;
    std::string m_strFilePath;

    // Whether the document shows unprocessed images (its CT stack byte).
    int UnprocessedFlag() const;
    // Rectangle size in pixels along an axis of n working pixels: the texture
    // size, times the subsampling of an image above 2048.
    static int DisplaySize(int n);

private:
    // Drops the oldest records beyond the cache size, never the one of `keep`.
    void TrimCaches(int keep);
    // While set, the caches grow instead of dropping records (a processed
    // image holds pointers into both while it is built).
    bool m_bHoldCaches = false;
};
