#pragma once
// Rotary Velkor scans: the rigid motion of a turn of the rotary table about
// the calibrated axis, and the commands on rotary scans (bulk import at even
// angles, one import, generated scans from a cylinder scan, z-drift moves,
// turning every cloud back by its own angle).
//
// Frames. Rotary scans are in camera coordinates. The record's `RotMatrix`
// A (row by row; its columns u, v and the axis direction) and `RotOrigin` o
// give the axis frame f -> A·f + o; a turn by angle a is R = A·Rz(a)·Aᵀ,
// t = o − R·o (o stays fixed). `rotValid` is not read by ComputeRotation,
// RotateCloud and RotateCylinder (before a calibration they give R = 0,
// t = 0); GetRotationMatrix4x4 and RotateAllClouds check it.
//
// A rotary scan keeps its angle in whole degrees in its scan code; the scan
// at code c shows the object turned by −c degrees, so turning it by +c
// degrees brings it back to the scan at 0. The camera movement direction in
// camera coordinates is v = Mᵀ·c (M the record's `Matrix`, c `CamTrans`).
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CORVABase.h"

class CObjCylinder;
class CObjPtCloud;
struct VelkorCalibrationData;

class CRivIRORotScanning : public CORVABase {
public:
    // The radius of the cylinder that the scan generation fits (mm).
    static constexpr float GeneratedCylinderRadius = 5.45f;
    // Eight rotary scans at 45° steps.
    static constexpr int RotaryScanCount = 8;

    CRivIRORotScanning();
    ~CRivIRORotScanning() override;

    // The turn by `angle` (radians) about the calibrated axis: R row by row
    // (nine floats) and t, p -> R·p + t.
    void ComputeRotation(float angle, float* R, float* t) const;
    // Positions turned in place (normals, colours, tags stay); search grids
    // dropped, bounding box renewed.
    void RotateCloud(CObjPtCloud& cloud, float angle) const;
    // Base and top centre turned; bounding box renewed.
    void RotateCylinder(CObjCylinder& cylinder, float angle) const;
    // The turn as a column-major 4x4 matrix in the camera's left-handed axes
    // (x' = −y, y' = −x, z' = z). 0, or -1 with `m` untouched when the axis
    // is not calibrated.
    int GetRotationMatrix4x4(float angle, float* m) const;
    // Every point cloud of the document turned by its scan code in degrees;
    // nothing moves while the axis is not calibrated.
    void RotateAllClouds();

    // Reads the raw file into a new cloud of the document: name `name`,
    // status "Gescannt", scan code the angle in whole degrees rounded half
    // up. 0, or -1 when the file cannot be read (nothing is added).
    int ImportScan(const std::string& path, const std::string& name, float angle);
    // The file dialog, then ImportScanFiles.
    void ImportScansBulk();
    // The bulk import's work: the paths sorted (stably) by GetFileNumber,
    // file i of N imported at angle i·2π/N; unreadable files skipped. The
    // number of scans added.
    int ImportScanFiles(const std::vector<std::string>& paths);
    // The number at the end of the file's base name (the name without folder
    // and without its last four characters): from its last three characters
    // when the third-last is a digit, else its last two when the second-last
    // is, else its last one when that is; -1 otherwise (also for a base
    // name too short to hold the digit looked at).
    static int GetFileNumber(const std::string& path);

    // The rotary-scan data dialog (camera movement preset 5 mm, drifts 0),
    // then GenerateRotaryScansWith its answers.
    void GenerateRotaryScans(CObjPtCloud& source);
    // Seven generated scans (codes 45 .. 315) from a scan of a cylinder that
    // becomes the scan at 0; `zDriftUm` are the eight drifts in µm, `cameraMm`
    // the camera movement. 0, or -1 after "Fitting fehlgeschlagen" when the
    // cylinder cannot be fitted (then nothing changes).
    int GenerateRotaryScansWith(CObjPtCloud& source, float cameraMm, const int32_t* zDriftUm);
    // The dialog, then MoveScansWith its answers.
    void MoveScans();
    // The first eight document objects (point clouds) replaced by copies
    // shifted by (drift − camera)·v, in the undo step "Move Scans".
    void MoveScansWith(float cameraMm, const int32_t* zDriftUm);

    // v = Mᵀ·CamTrans: the camera movement in camera coordinates.
    void CameraMoveDirection(float* v) const;
    // Radians to whole degrees, rounded half up (the fraction at 0.5 or more
    // goes up).
    static int32_t AngleToScanCode(float angle);
    // Scan code in degrees to radians (π as 3.1415927).
    static float ScanCodeToAngle(int32_t code);

    VelkorCalibrationData* calibration;
};
