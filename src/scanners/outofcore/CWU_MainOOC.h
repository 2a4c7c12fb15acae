#pragma once
// Scan merging for data too large to hold at once. The selected scans are
// matched in the document; each scan's full point file (scan_i.psc, placed in
// the program folder by the scanner application) is then moved by its
// transform into one merge file, split by x into five slices, each slice
// merged by itself, and the merged slices filtered, sampled and smoothed as
// one cloud into fincloud.psc in the user's data folder (command 33351).
// Meshing meshes fincloud.psc in three slices and joins them.
//
// Every intermediate file lives in a private folder created for the run
// (mode 0700, under the user's temporary folder) and removed with all it
// holds on every way out. The document, its undo step and the scan files
// are cleared only after the whole run has succeeded; any failure leaves
// them as they were.
//
// Point files (.psc): int32 N, then N records of 28 bytes (position and
// normal as float32, the tag as int32, little-endian). Mesh files (.ois):
// int32 V, int32 T, V positions, T index triples.
//
// Created on the stack for one command; user-interface thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "pointcloud/CORVAPixelArray.h"

class CObjTriMesh;
class CORVAObject;
class CORVAPt;

class CWU_MainOOC : public CORVABase {
public:
    static constexpr int Failed = -1;
    static constexpr int MergeSlices = 5;
    static constexpr int MeshSlices = 3;
    static constexpr int RecordSize = 28;
    static constexpr int EscapeKey = 27;

    // Sort key of the splits: a point's x and its index in the file.
    struct CoordIdx {
        virtual ~CoordIdx() = default;
        float m_fCoord = 0.0f;
        int32_t m_nIndex = -1;
    };

    // The algorithm steps of the run. Filled with the module's matcher,
    // merge, filter, sampling and smoothing by the constructor; a test or a
    // caller may replace any of them. Each returns 0 on success, negative on
    // failure.
    struct Stages {
        // Matches the scans: 12 floats per scan into `transforms`, the
        // matcher's rating into `quality`.
        std::function<int(const std::vector<CObjPtCloud*>& scans, float* transforms, unsigned int& quality)> match;
        // Merges one cloud's neighbourhoods into `output` (radius r, half-length).
        std::function<int(CObjPtCloud& source, CObjPtCloud& output, float r, float halfLength)> merge;
        std::function<int(CObjPtCloud& source, CObjPtCloud& output)> filter;
        std::function<int(CObjPtCloud& source, CObjPtCloud& output, float radius)> sample;
        std::function<int(CObjPtCloud& source, CObjPtCloud& output, float radius, int iterations, float limit)> smooth;
    };

    CWU_MainOOC();
    ~CWU_MainOOC() override;
    CWU_MainOOC(const CWU_MainOOC&) = delete;
    CWU_MainOOC& operator=(const CWU_MainOOC&) = delete;

    // Command 33351 on the selected point clouds: "Error matching objects"
    // on failure, the stopwatch "Matching" and "Ready" on success.
    void Matching(const std::vector<CORVAObject*>& selection);
    // The whole run: the number of merge slices (5), or -1 with the document,
    // its undo step and the scan files untouched. Escape held between the
    // stages cancels the run as a failure.
    int ExecuteMatching(const std::vector<CObjPtCloud*>& scans, float mergeRadius, int smoothing,
                        unsigned int& quality);

    // The stages, on the files of the run's work folder.
    int WriteMergeFile(const std::vector<CObjPtCloud*>& scans, const float* transforms);
    int SplitMergeFile(std::vector<CoordIdx>& keys);
    int MergePart(int slice, float mergeRadius);
    int ProcessCloud(int smoothing);
    int SplitFinalCloud(std::vector<float>& thresholds);

    // Meshes fincloud.psc into a new "Meshed" mesh object "Object"; "Error
    // meshing object" on failure.
    void Meshing();
    int ExecuteMeshing(CObjTriMesh& mesh);

    // Point and mesh files. The readers append to what the object holds and
    // refuse (-1, object unchanged) a file shorter than its counts promise,
    // negative counts and out-of-range vertex indices.
    int ReadPointFile(const std::filesystem::path& path, CObjPtCloud& cloud);
    int WritePointFile(const std::filesystem::path& path, const CObjPtCloud& cloud);
    int ReadMeshFile(const std::filesystem::path& path, CObjTriMesh& mesh);
    int WriteMeshFile(const std::filesystem::path& path, const CObjTriMesh& mesh);
    // The records of a point file appended to the cloud, nothing reserved,
    // the bounding box left alone.
    int AppendPointFile(const std::filesystem::path& path, CObjPtCloud& cloud);
    // The point count of a point file checked against its length: N, or -1.
    static long long ReadPointCount(const std::filesystem::path& path);

    // The merge of one cloud by tag-weighted neighbourhoods along the normals.
    int MergeCloud(CObjPtCloud& source, CObjPtCloud& output, float mergeRadius, float halfLength);
    // Deletes the files of the run's work folder that match the pattern (one
    // '*' wildcard); logs "Deleted %d files with parameter %s\n" and returns
    // the count. Without a work folder nothing is deleted.
    int DeleteFiles(const std::string& pattern);

    // Helpers of the module that the pipeline does not use.
    int WriteMergeFileFromClouds(const std::vector<CObjPtCloud*>& clouds);
    void KeepEveryThirdPoint(const CObjPtCloud& source, CObjPtCloud& output);
    // Tag-weighted mean of the points: the position, the normalised normal
    // and the tag sum divided by the count; -1 for no points or a tag sum <= 0.
    static int AveragePointsWeighted(const std::vector<CORVAPt*>& points, CORVAPt& result);

    // Folders: the scan files come from the program folder, fincloud.psc goes
    // to the user's data folder, the work folders are created under
    // m_TempBase (the system's temporary folder when empty).
    std::filesystem::path ScanFolder() const;
    std::filesystem::path ResultFolder() const;
    std::filesystem::path ScanFilePath(int index) const;
    std::filesystem::path FinalCloudPath() const;
    // The work folder of the running stage sequence (empty outside one).
    std::filesystem::path WorkFolder() const;
    // A work folder for the calls that follow, removed with the object or by
    // EndWork. False when it cannot be created.
    bool BeginWork();
    void EndWork();

    Stages m_Stages;
    std::filesystem::path m_TempBase;

    CORVAPixelArray m_PixelArray;
    CObjPtCloud m_ReadBuffer;
    CObjPtCloud m_SecondCloud;
    int32_t m_nReserved = 0;

private:
    class WorkFolderGuard;
    // The module's own matcher, merge, filter, sampling and smoothing
    // (CWU_MainOOC_Stages.cpp).
    Stages ModuleStages();
    // Splits a point file by x into `slices` files stem_k.psc of the work
    // folder at the coordinates of the sorted keys with ranks (m + 1)·N / slices.
    int SplitPointFile(const std::filesystem::path& source, const std::string& stem, int slices,
                       std::vector<CoordIdx>& keys, std::vector<float>& thresholds);
    std::filesystem::path WorkFile(const std::string& stem, int number = -1,
                                   const std::string& extension = "psc") const;
    bool EscapePressed() const;
    // Hands this object's document, application, monitor and view to an
    // algorithm object it creates.
    template <class T>
    void LendServices(T& object) const
    {
        object.m_pDoc = m_pDoc;
        object.m_pApp = m_pApp;
        object.m_pMonitor = m_pMonitor;
        object.m_pView = m_pView;
    }

    std::unique_ptr<WorkFolderGuard> m_pWork;
};
