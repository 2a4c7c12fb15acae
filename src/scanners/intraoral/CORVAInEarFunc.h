#pragma once
// Function class of the in-ear scans: the reader of the scanner's binary
// ".3d" files and the preprocessing of a scan cloud into a closed band mesh
// in world coordinates (command 33402 "Preprocess InEar").
//
// A ".3d" file, little-endian, no padding: nine float64 pose elements m0..m8,
// three float64 translation T0..T2, three float64 scan direction V0..V2, int32
// W (raster columns), int32 H (raster rows), int32 C (float32 values per
// sample, at least 3), then W x H samples of C float32, column by column and
// within a column row by row; values 1 to 3 of a sample are its x, y, z and a
// sample with z <= 0 is empty.
//
// A scan cloud keeps its points in scanner coordinates, mirrored in y and z,
// with the raster position in the tag (row high 16 bits, column low) and the
// raster size in the object (height high, width low); its stored frame R, t
// takes a point to world coordinates, R·p + t.
//
// Created on the stack for one command. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAInEarFunc : public CORVABase {
public:
    // Bytes before the first sample.
    static constexpr int64_t HeaderBytes = 132;
    // Columns and rows pack into 16 bits of the tag and of the raster size.
    static constexpr int32_t MaxRasterSize = 65535;
    static constexpr int32_t MinValuesPerSample = 3;
    static constexpr int32_t ReservedPoints = 10000;

    CORVAInEarFunc();
    ~CORVAInEarFunc() override;

    // Reads the file into the empty cloud with its raster size, frame and
    // view direction. 0 when at least one point was read; -1 when the file
    // cannot be opened, its header lies outside the format (C below 3, W or H
    // outside 1..65535, a non-finite header value) or it is shorter than its
    // header says, and when every sample is empty. On -1 the cloud is left
    // empty.
    int ReadInEarScanFile(const std::string& path, CObjPtCloud& cloud);
    // One file into a new cloud named `name` with the status "Imported",
    // added to the document unless keepOutOfDocument is set (then the caller
    // owns it). Null, with nothing added, on failure ("Error!" in the log).
    CObjPtCloud* ImportInEarScanObject(const std::string& path, const std::string& name, bool keepOutOfDocument);
    // Asks for ".3d" files and imports each in ascending byte order of the
    // names (other files are passed over); the cloud of the last ".3d" file,
    // null when that one failed or there was none. With keepOutOfDocument
    // set every cloud but the returned one is deleted.
    CObjPtCloud* ImportInEarScans(bool keepOutOfDocument);

    // Command 33402 on the selected scan clouds: asks "Keep old data", then a
    // band mesh "Preprocessed" per scan (one undo step "Preprocess InEar");
    // a scan that fails is only logged.
    void PreprocessInEar(const std::vector<CORVAObject*>& selection);
    // The band mesh of one scan into the empty mesh, in world coordinates
    // with the scan's view direction turned into the world. 0 or -1.
    int PreprocessInEarScan(CObjPtCloud& scan, CObjTriMesh& mesh);

    // Seconds of each stage of the last PreprocessInEarScan (0 for a stage
    // it did not reach), for the benchmark.
    struct PreprocessStageTimes {
        double split = 0.0, filter = 0.0, mesh = 0.0, transform = 0.0;
    };
    PreprocessStageTimes m_PreprocessTimes;
};
