#pragma once
// A simulated intraoral scanner: it sweeps a field of parallel rays over the
// scanned model from the viewing direction, keeps the first surface hit of
// every ray whose surface faces the scanner steeply enough, grades each hit by
// its angle, marks where every scan line starts and adds uniform measurement
// noise. The same class carries the command "Add Positioning Error", which
// replaces clouds by copies moved by a random rigid motion.
//
// The scan cloud (SimulateScan): one CORVAPt per kept hit, scan line by scan
// line from the bottom line to the top, each line from +right to -right. Its
// normal is the viewing direction D (from the surface toward the scanner),
// its colour the point record's default, its tag the hit's quality
// (int)((2a - pi) / pi * 1000) for the angle a between the ray and the
// surface normal (1000 head-on, 0 at 90 degrees), plus LineStartMark on the
// first hit of every scan line that hits anything. The cloud's raster-size
// word holds the number of marked scan lines.
//
// Lengths in millimetres, parameter angles in degrees. The owner sets the
// parameter members, calls SetMeshes once and SimulateScan per pick; the rays
// are traced on all processors and give the same cloud on any number of
// threads. The object itself is used from one thread.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjTriMesh.h"

class CObjPtCloud;
class CORVAMeshGrid;
class CORVAObject;

class CIOScanSimulation : public CORVABase {
public:
    static constexpr int LineStartMark = 1024;
    static constexpr int MaxQuality = 1000;
    // Beyond this many rays a scan is refused (its records alone would take
    // gigabytes); the defaults cast 66633.
    static constexpr int64_t MaxRays = int64_t{1} << 24;
    static constexpr float DegreeToRadian = 0.017453292f;
    static constexpr float RadianToDegree = 57.295776f;

    static constexpr const char* PositioningErrorLabel = "Add Positioning Error";
    static constexpr const char* PositioningStatus = "Adding positioning error...";
    static constexpr const char* PositionedStatus = "Positioned";
    static constexpr const char* PositioningFailedFormat = "Adding positioning error for cloud %d failed!";
    static constexpr float DefaultMaxRotation = 20.0f;   // degrees
    static constexpr float DefaultMaxShift = 10.0f;      // mm

    CIOScanSimulation();
    ~CIOScanSimulation() override;
    CIOScanSimulation(const CIOScanSimulation&) = delete;
    CIOScanSimulation& operator=(const CIOScanSimulation&) = delete;

    // The scanned model becomes the union of the listed meshes (other
    // objects and null entries are passed over), with its bounding box, a
    // triangle grid of cell size the average edge length, the edge tables and
    // the triangle and vertex normals.
    void SetMeshes(const std::vector<CORVAObject*>& objects);

    // Scans from the picked point P with the view's unit right vector R and
    // up vector U (D = R x U toward the viewer). The cloud's points are
    // replaced by the scan (see above). 0, also when nothing is hit (the
    // cloud is then empty); -1 with the cloud unchanged when the ray tracing
    // failed, a resolution is not a positive number, the field is negative or
    // would hold more than MaxRays rays, or R x U has no direction (also for
    // a coordinate that is no number).
    int SimulateScan(const float* P, const float* R, const float* U, CObjPtCloud& cloud);

    // The ray records SimulateScan traces, in its order: scan line by scan
    // line (-e .. e along U), each from +v to -v along R, starting in the
    // plane one box diagonal in front of the model's centre; position the
    // ray's start, normal D, default colour, tag -1. 0 with `perLine` (2v +
    // 1), or -1 (records untouched) for a field SimulateScan refuses.
    int LayOutRays(const float* P, const float* R, const float* U, std::vector<CORVAPt>& records, int& perLine) const;
    // The hits (tag >= 0) of traced records moved to the front in order and
    // the rest cut off; the first hit after the start of a scan line gets
    // LineStartMark added. Returns the number of marked scan lines.
    static int CompactHits(std::vector<CORVAPt>& records, int perLine);

    // The surface normal of the model at a ray hit on the triangle with the
    // hit's location code: 0 the face normal, 1-3 the normalised sum of the
    // face normals on either side of that edge (the face's alone at a
    // border), 4-6 that corner's vertex normal; other codes leave `normal`
    // unchanged. Needs SetMeshes.
    void GetHitNormal(int triangle, int location, float* normal) const;

    // The command "Add Positioning Error" on the selection: asks for the
    // largest rotation and shift (CIOAddPosErrorDlg, preset 20 degrees and
    // 10 mm) and, in one undo step, replaces every selected point cloud by
    // its moved copy ("Positioned"); a cloud that fails gets the message
    // PositioningFailedFormat (its place among the selected clouds) and
    // stays. Cancel changes nothing. Objects that are no point clouds are
    // passed over.
    void AddPositioningError(const std::vector<CORVAObject*>& objects);

    // Writes the source's points moved by a random rigid motion into the
    // output: a rotation by up to maxAngle (radians) about a random axis
    // through the source's centre, then a shift by up to maxShift (mm) in a
    // random direction. The draws come from CORVARandom's generator seeded
    // with the source's point count, so clouds of equal point count move
    // alike about their own centres. The output's stored frame is the
    // source's followed by the motion. 0, or -1 (output untouched) when a
    // limit is not a finite number.
    int ApplyPositioningError(CObjPtCloud& source, float maxAngle, float maxShift, CObjPtCloud& output);

    // The confidence display of the point-cloud utilities on these clouds
    // (one value per point: its normal's first component).
    void DisplayConfidenceValues(const std::vector<CObjPtCloud*>& clouds);

    // The model SetMeshes made.
    const CObjTriMesh& GetMesh() const { return m_Mesh; }

    float m_fWidth = 10.0f;             // mm along the right vector
    float m_fHeight = 20.0f;            // mm along the up vector
    float m_fPointResolution = 0.02f;   // mm between the rays of a scan line
    float m_fLineResolution = 0.15f;    // mm between scan lines
    float m_fHitAngle = 100.0f;         // degrees, smallest kept ray-normal angle
    float m_fNoiseX = 0.01f;            // mm, half-ranges of the uniform noise
    float m_fNoiseY = 0.0f;
    float m_fNoiseZ = 0.01f;

private:
    CObjTriMesh m_Mesh;
    // The model's grid made by SetMeshes (owned by the mesh); null without
    // triangles.
    CORVAMeshGrid* m_pGrid = nullptr;
};
