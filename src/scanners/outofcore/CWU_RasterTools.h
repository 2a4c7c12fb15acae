#pragma once
// The out-of-core module's operations on structured scanner clouds (points
// in a width x height raster, reached through a CORVAPixelArray), the
// scan-cylinder test of the "WU" settings, and the reader of parameter dumps
// (".spd"). The module's cloud tools (CWU_Tools) take them over by deriving
// from this class; the point averages are the range-scan module's own
// (CQRXTools::AveragePointsWeighted and CQRXTools::AveragePoints), shared.
//
// Raster clouds: until normals are computed, a point's normal x holds the
// scanner's confidence value; the tag is the point's weight (-1 rejected,
// 1 border point, confidence + 100 inside).
//
// Parameter dump, little-endian: float32 ConfFilter, float32 MergeRad,
// int32 SmoothVal, BorderFilter, SplitLimit, SkipVal (offsets 0-23), bytes
// 24-255 unused, then from offset 256 a point-cloud record (int32 n, n x 28
// bytes of position, normal and tag, float32 average point distance). The
// whole file is read before anything changes: a file shorter than its
// fields (or with a count it cannot hold) is refused with a message and
// leaves the settings and the document as they were.
//
// Created on the stack for one operation. User-interface thread only.

#include <filesystem>

#include "core/CORVASettings.h"
#include "scanners/range/CQRXTools.h"

class CObjPtCloud;
class CORVAPixelArray;
class CORVAPt;

class CWU_RasterTools : public CQRXTools {
public:
    // Results of ReadDumpFile.
    static constexpr int DumpRead = 0;
    static constexpr int DumpNotOpened = -1;
    static constexpr int DumpShort = -2;
    // Offsets of the dump's parts.
    static constexpr int DumpParameterBytes = 24;
    static constexpr int DumpCloudOffset = 256;
    static constexpr const char* DumpShortMessage = "The dump file is incomplete; nothing was read.";

    CWU_RasterTools();
    ~CWU_RasterTools() override;

    // Tags from the confidence (normal x) of every raster point, row by row:
    // -1 when the confidence is 0 or below b; else 1 when the (2w + 1)² window
    // around it (clipped to the raster) is not fully occupied, and
    // confidence + 100 (truncated) when it is. A negative w counts as 0.
    // Logs the number accepted. Always 0.
    int ConfidenceFilter(CORVAPixelArray& pixels, int w, int b);
    // Raster normals of the points with a tag of 0 or more, smoothed within
    // the radius when at least one was set; returns the number set.
    int ComputeAndSmoothNormals(CORVAPixelArray& pixels, float radius);
    // The same with the radius 3.5·a, a the cloud's average point distance
    // (computed when not known). 0, or -1 when no normal could be computed.
    int SmoothRasterNormals(CORVAPixelArray& pixels, CObjPtCloud& cloud);
    // Inside the scan cylinder of the application's "WU" settings (axis z):
    // within CylRad (on the boundary counts; a negative radius: no limit),
    // not below CylBottom when DoCylBottom is 1, not above CylTop when
    // DoCylTop is 1. A point with a NaN coordinate that a limit applies to is
    // outside.
    bool IsInScanCylinder(const CORVAPt& point) const;
    static bool IsInScanCylinder(const CORVASettings::WUSettings& settings, const CORVAPt& point);
    // The points with a tag of 0 or more into the output, with the source's
    // scan code and average point distance (computed when not known) and a
    // new bounding box. Always 0.
    int RemoveMarkedPoints(CObjPtCloud& source, CObjPtCloud& output);

    // "Read Dump": asks for a ".spd" file in the data folder and reads it
    // (ReadDumpFile). Cancel ends it.
    void ReadDump();
    // The dump at the path: logs the old and the new parameters, replaces the
    // six settings of the application (the profile is not written) and adds
    // the cloud to the document as "Dump" with the status "Imported".
    // DumpNotOpened (nothing said, nothing changed) or DumpShort (the message
    // above, nothing changed) otherwise.
    int ReadDumpFile(const std::filesystem::path& path);
};
