#pragma once
// The spine of the range-scan module: each scan file becomes a prepared scan
// cloud in the common frame (read, border weights, raster normals, scanner
// pose, cylinder segmentation); the selected prepared scans are matched,
// merged, filtered, sampled and smoothed into one cloud (command 33146); a
// cloud is meshed by marching cubes or along an advancing front (33147).
//
// Scan clouds carry the module's conventions: after preparation every point
// tag is the point's integer weight (100 interior, 1 near the raster border)
// and the scan code holds the pose (tilt in degrees as a 16-bit
// two's-complement value in the low half, rotation 0..359 in the high half).
// Lengths are millimetres; radii named "a" below are the cloud's average
// point distance. The tuning values are the application's QRX settings,
// read where they are used.
//
// Created on the stack for one operation; user-interface thread only.

#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CQRXMain : public CORVABase {
public:
    static constexpr int Failed = -1;
    // The binary flag of the readers: ".3d" files carry their pose, ".3dv"
    // text files find it in a ".5d.RxT" file beside the scan's name.
    static constexpr int TextScan = 0;
    static constexpr int BinaryScan = 1;

    CQRXMain();
    ~CQRXMain() override;

    // Reads and prepares one scan into `output` (empty): 0, or -1 when the
    // file or its pose cannot be read or a stage leaves no point. Shows
    // "Reading file %d of %d..." from the file counters and advances them.
    int ReadAndPrepareScan(const std::string& path, const std::string& name, CObjPtCloud& output, int binary);
    // The prepared scan added to the document as "Imported" under the name;
    // nothing added when the preparation fails.
    void ImportScan(const std::string& path, const std::string& name, int binary);
    // The file dialog for several scans; imports the ".3d" and ".3dv" files
    // among them in byte order of their names.
    void ImportScans();

    // Command 33146: replaces the selected scans by one "Matched" cloud. On
    // success the scans are deleted for good and the undo step is emptied;
    // on failure the document is as it was.
    void Matching(const std::vector<CORVAObject*>& selection);
    // Matches the scans (moving them in place by their transforms), merges
    // them with `mergeRadius` (mm) and filters, samples and smooths the
    // result into `output` (smoothing level 0..10, 0 none). 0, or -1 with
    // every scan moved back where it was. `quality` receives the matcher's
    // rating 0..10.
    int ExecuteMatching(const std::vector<CObjPtCloud*>& scans, CObjPtCloud& output, int fast, float mergeRadius,
                        int smoothing, unsigned int& quality);

    // Command 33147: a "Meshed" mesh of every selected cloud, by the method
    // and resolution of the settings; a failed cloud gets a message.
    void Meshing(const std::vector<CORVAObject*>& selection);
    // Marching cubes; resolution 1 "Medium", 2 "Low", any other "High". 0 or -1.
    int ExecuteMeshing(CObjPtCloud& cloud, CObjTriMesh& mesh, int resolution);
    // Advancing-front meshing, borders cleaned, the largest part kept. 0 or -1.
    int ExecuteInterpolatedMeshing(CObjPtCloud& cloud, CObjTriMesh& mesh);

    // Moves cloud j in place by the 12 floats from transforms + 12·j (the
    // matchers' layout: rotation column by column, then the translation).
    void TransformScans(const std::vector<CObjPtCloud*>& clouds, const float* transforms);
    // The settings block of the log.
    void LogGlobalValues();

    // Shown and advanced by ReadAndPrepareScan; set by ImportScans.
    int m_nCurrentFile = 0;
    int m_nNumberOfFiles = 0;
};
