#pragma once
// Moves a triangle mesh onto the material surface of a voxel model file
// (".rek"): every vertex slides along its smoothed normal to where the grey
// values along a short search line fall from material to background.
//
// The file is read through a window of consecutive slices that only ever
// moves up: the vertices are treated in order of height, in batches, and the
// file is read once from front to back. A search line's profile holds one
// sample per crossed grid plane (a bilinear value on the cell face). The edge
// on a profile is found either where it crosses a level between the grey
// values at the ends of the edge ("Local Threshold", method 1) or at the
// vertex of a parabola fitted to the steepest run of slopes ("Max Gradient
// Interpolation", any other method).
//
// Lengths are millimetres; grey values in a profile are normalised to 0 ... 1
// by the pass. Profiles are parallel lists: points as x, y, z triples and one
// value per point, in the order in which the line meets them.
//
// One optimiser per command, on the user-interface thread; the vertex loop of
// the pass runs in parallel inside CalculateContour.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "ct/images/CORVACTVolume.h"
#include "ct/images/CTFile.h"

class CORVAObject;
class CObjTriMesh;

class CORVACTContour : public CORVABase {
public:
    // Result codes of FindMaxGradient, counted by the pass.
    static constexpr int GradientOk = 0;
    static constexpr int GradientQRFailed = -1;
    static constexpr int GradientQRInvalid = -2;
    static constexpr int GradientSegmentationError = -3;
    static constexpr int GradientCalibrationError = -4;

    static constexpr int MethodLocalThreshold = 1;
    static constexpr int HeaderBytes = 2048;

    CORVACTContour();
    ~CORVACTContour() override;
    CORVACTContour(const CORVACTContour&) = delete;
    CORVACTContour& operator=(const CORVACTContour&) = delete;

    // ---- voxel model file ------------------------------------------------------------

    // Opens the file (kept open, positioned behind the header), reads and
    // checks the header and works out the grid's extents. 0, or -1 when the
    // file cannot be opened, its header is short or its size is not exactly
    // header plus data.
    int ReadHeader(const std::string& path);
    void CloseFile();
    // Th and Tw: the smallest power of two from 2 to 2048 not below the
    // height and the width; an output stays as it was for a side above 2048.
    void GetPaddedSize(int& paddedHeight, int& paddedWidth) const;

    // ---- slice window ---------------------------------------------------------------

    // Slices a buffer of maxMB megabytes holds (a negative size means 500),
    // at most the number of slices.
    int GetBufferSlices(float maxMB);
    // Sizes the window for `bufferSlices` slices and the overlap for a search
    // line reaching `depth` slices up or down; resets the window's position.
    int AllocateWindow(int bufferSlices, int depth);
    // Moves the window up until it serves a vertex in volume slice s (the
    // vertex's list index is logged). 0, or -1 when the vertex lies below a
    // window that already ends at the top slice, or a copy or read fails.
    int MoveWindow(int vertexIndex, int s);
    // The cell of a point, i and j clamped to the grid, k to the window.
    void GetVoxelIndex(float x, float y, float z, int& i, int& j, int& k) const;
    // The grey value (file units) at a point on a face of cell (i, j, k): axis
    // 0 for a face normal to z, 1 for x, 2 for y.
    float GetFaceValue(const float* point, int i, int j, int k, int axis) const;
    // Appends the samples of the search line from `start` along the unit
    // `direction`, 2·L long, where it crosses the planes of the window's grid.
    void SampleLine(const float* start, const float* direction, std::vector<float>& points,
                    std::vector<float>& values) const;
    // Replaces each run of samples within the minimum distance of the run's
    // first sample by their mean; returns how many samples went.
    int MergeCloseSamples(std::vector<float>& points, std::vector<float>& values) const;
    // Arc length at the middle of each segment and the slope on it (grey
    // value per mm); returns the number of segments.
    int GetProfileSlopes(const std::vector<float>& points, const std::vector<float>& values,
                         std::vector<float>& positions, std::vector<float>& slopes) const;
    // Resamples a profile of at least 3 samples along a spline of its (arc
    // length, grey value) points, one twentieth of that polyline's length
    // apart, and rebuilds it along the line from its first to its last sample.
    void ResampleProfile(std::vector<float>& points, std::vector<float>& values);

    // Reads a whole voxel model into `volume` (no checks); 0 or -1.
    int ReadWholeVolume(const std::string& path, CORVACTVolume& volume);
    // Compares the window with a volume read whole; 0 when every loaded
    // window slice matches, else -1 with the first difference logged.
    int CompareBuffer(const CORVACTVolume& volume);

    // ---- edge location ----------------------------------------------------------------

    // Where the profile crosses the level between the grey values at the two
    // ends of the edge around sample a. 0 with the crossing in `point`; -1
    // when there are no edge bounds, or when no sample pair between them falls
    // across the level (then the vertex stays where it is).
    int FindLocalThreshold(const std::vector<float>& points, const std::vector<float>& values, int a, float* point);
    // Lower bound: the sample where the edge begins; upper bound: the segment
    // where it ends. 0, or -1 with fewer than 2 samples or a at either end.
    int FindEdgeBounds(const std::vector<float>& points, const std::vector<float>& values, int a, int& upper,
                       int& lower);
    // t: the arc length from the first sample at which the vertex is to lie;
    // segmentSize: slope samples of the last segment used. A Gradient* code.
    int FindMaxGradient(const std::vector<float>& positions, const std::vector<float>& slopes, int a, float& t,
                        int& segmentSize);
    // Least-squares parabola g ≈ c0 + c1·u + c2·u² over the slopes
    // first ... last (at least 3); t its vertex, peak the slope there. 0, -1
    // when the solve fails, -2 for no minimum or a vertex outside the run.
    int FitGradientParabola(const std::vector<float>& positions, const std::vector<float>& slopes, int first, int last,
                            float& t, float& peak, float& c0, float& c1, float& c2);
    // Grows the run around `centre` to the slopes at or below `level` within
    // first ... last (both updated, centre moved to the nearest such slope);
    // returns the run's size, 0 when no slope there reaches the level.
    int GrowEdgeSegment(const std::vector<float>& slopes, float level, int& first, int& centre, int& last);

    // Diagnostic plot windows ("Gradient Profile", "Greyvalue Profile").
    void ShowGradientProfile(const std::vector<float>& positions, const std::vector<float>& slopes,
                             const std::vector<float>& curveX, const std::vector<float>& curveY);
    void ShowGreyValueProfile(const std::vector<float>& points, const std::vector<float>& values,
                              const std::vector<float>* extraX = nullptr, const std::vector<float>* extraY = nullptr);

    // ---- the pass ---------------------------------------------------------------------

    // Copies the input into the output (unless they are the same mesh) and
    // moves the output's vertices onto the voxel model's surface. The three
    // factors are multiples of the pixel size. 0 or -1; an exception in the
    // vertex work is raised as the integer 1 after clean-up.
    int CalculateContour(CObjTriMesh& input, int method, float normalRadiusFactor, float lineHalfLengthFactor,
                         float minDistanceFactor, float s1, float s2, float s3, float calibration, float bufferMB,
                         const std::string& path, CObjTriMesh& output);
    // The same one vertex at a time on the calling thread, with the verbose
    // diagnostics for one vertex.
    int CalculateContourSerial(CObjTriMesh& input, int method, float normalRadiusFactor, float lineHalfLengthFactor,
                               float minDistanceFactor, float s1, float s2, float s3, float calibration, float bufferMB,
                               const std::string& path, CObjTriMesh& output);
    // Per vertex the normalised sum of its face normals and those of every
    // vertex within radius; three floats per vertex.
    void SmoothNormals(CObjTriMesh& mesh, float radius, std::vector<float>& normals);
    // Closes the file, empties the window, resets the progress bar; returns code.
    int Finish(int code);
    // Tests only: called in the vertex loop with each vertex's index in the
    // mesh before its work (a throw there stands for a failing vertex); an
    // empty function removes it. Each pass reads it once when it starts.
    using VertexFault = std::function<void(int vertex)>;
    static void SetVertexFaultForTests(VertexFault fault);

    // ---- the command ---------------------------------------------------------------------

    // "Optimize Contour" on the selection.
    void OptimizeContour(const std::vector<CORVAObject*>& selection);
    // The "Read Voxelmodel" file dialog; 0 with the path, -1 on Cancel.
    int AskVoxelModelFile(std::string& path);

    // ---- state ---------------------------------------------------------------------------

    float m_fLineHalfLength = 0.0f;     // L, mm
    float m_fCalibration = 0.0f;        // c
    float m_fMinPointDistance = 0.0f;   // m, mm
    float m_fS1 = 0.0f;
    float m_fS2 = 0.0f;
    float m_fS3 = 0.0f;

    CTFilePtr m_File;
    bool m_bFileOpen = false;
    int m_nBytesPerValue = 2;
    int m_nNumSlices = 0;
    int m_nHeight = 0;
    int m_nWidth = 0;
    float m_fPixelSize = 0.0f;       // mm
    float m_fSliceDistance = 0.0f;   // mm
    float m_fXMin = 0.0f, m_fXMax = 0.0f;
    float m_fYMin = 0.0f, m_fYMax = 0.0f;
    float m_fZMin = 0.0f, m_fZMax = 0.0f;

    // Window slice w holds volume slice m_nFirst + w.
    CORVACTVolume m_Volume;
    int m_nFirst = 0;
    // Window movement within a pass: the highest loaded volume slice, the
    // number of moves so far, the buffer slices B and the line's reach in
    // slices; the overlap of 2·depth + 1 slices passes through m_Scratch.
    int m_nLast = -1;
    int m_nMoves = -1;
    int m_nBufferSlices = 0;
    int m_nDepth = 0;
    CORVACTVolume m_Scratch;

    uint8_t m_bVerbose = 0;
    // Wall time of the last pass's parallel vertex loops alone (seconds),
    // without the window's reads in between.
    double m_dVertexLoopSeconds = 0.0;

private:
    // What both passes know once the set-up is done.
    struct PassSetUp {
        float maxGrey = 0.0f;
        int depth = 0;
        std::vector<float> normals;   // smoothed, three floats per vertex
        std::vector<int> order;       // vertex indices by rising z
    };
    // The set-up both passes share: logs the parameters, reads the header,
    // sets the pass parameters, copies the input into the output, smooths the
    // normals, sorts the vertices and allocates the window. Only the parallel
    // pass rejects a mesh outside the volume and times its steps. 0, or the
    // code of Finish(-1).
    int PreparePass(CObjTriMesh& input, int method, float normalRadiusFactor, float lineHalfLengthFactor,
                    float minDistanceFactor, float s1, float s2, float s3, float calibration, float bufferMB,
                    const std::string& path, CObjTriMesh& output, bool parallel, PassSetUp& setUp);
    // The end of a successful pass: Finish(0), then the output's box, edges
    // and normals brought up to date; returns 0.
    int FinishPass(CObjTriMesh& output);
};
