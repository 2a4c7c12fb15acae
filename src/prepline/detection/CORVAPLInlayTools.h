#pragma once
// The two geometric references of an inlay preparation (a cavity in a tooth,
// scanned with z pointing out of the cavity): its axis as a point and a
// direction, and its base, the flat floor of the cavity, as a closed curve
// with a point and a normal direction. The inlay detections call
// FindAxisOfCloud before slicing and FindBaseOfCloud for the frame they set
// up; "Find Base" and "Find Axis" run them on the selection.
//
// Every direction handed out is a unit vector with a non-negative z (a
// direction pointing down is negated whole). Results: 0, or -1 (the base
// searches pass on the code of their region search). No operation changes
// the positions of its input object; point tags are scratch marks.
//
// A stack object of one call; user-interface thread only.

#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"

class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

class CORVAPLInlayTools : public CORVABase {
public:
    CORVAPLInlayTools();
    ~CORVAPLInlayTools() override;

    // ---- commands (CORVAPLInlayTools_Commands.cpp) ----------------------------

    // "Find Axis": for every selected point cloud (other objects are
    // skipped) the axis with a radius of 10 times its average point
    // distance, added as "Axis Point" and "Axis Direction"; the first
    // failure is named in a message and ends the command.
    void FindAxis(const std::vector<CORVAObject*>& selection);
    // "Find Base": the base of every selected cloud or mesh, added as
    // "Base curve" and "Base dir"; an object of another kind ends the
    // command, a failure is named in a message and ends it.
    void FindBase(const std::vector<CORVAObject*>& selection);

    // ---- axis ------------------------------------------------------------------

    // The axis through the point of the first one-point cloud of the
    // document (AxisFromPoint), else found automatically. "Finding
    // axis...", then "Ready".
    int FindAxisOfCloud(CObjPtCloud& cloud, float radius, float* point, float* direction);
    // The normal of the plane fitted to the points closer than the radius
    // to the point (strictly); the point stays. -1 below 3 such points.
    int AxisFromPoint(CObjPtCloud& cloud, float radius, const float* point, float* direction);
    // From the cloud point with the most vertical normal near the middle of
    // the cloud's footprint, refined by RefineAxisByPlane.
    int FindAxisAutomatically(CObjPtCloud& cloud, float* point, float* direction);
    // The plane region grown from the cloud point nearest to the point: its
    // centroid and normal; -1 below 10 region points.
    int RefineAxisByPlane(CObjPtCloud& cloud, float* point, float* direction);

    // ---- base ------------------------------------------------------------------

    // The middle (x, y) of the horizontal section at 60 % of the object's
    // height (a cloud or a mesh); -1 when the section is empty.
    int FindCavityCentre(CORVAObject& object, float& x, float& y);
    // The flat region of the cavity floor, grown from a 7 x 7 grid of seeds
    // around the cavity centre, lying 1 mm or more below the top; its
    // heights smoothed along the normals. region gets the points.
    int FindBaseRegionInCloud(CObjPtCloud& cloud, CObjPtCloud& region, float* point, float* direction);
    // The same over the triangles of a mesh; region gets the region mesh.
    int FindBaseRegionInMesh(CObjTriMesh& mesh, CObjTriMesh& region, float* point, float* direction);
    // The border of the base region of the space-sampled cloud as a closed,
    // smoothed curve (appended to curve), the plane's centre and normal. A
    // negative factor selects the sampling factor 2.5 (times the average
    // point distance).
    int FindBaseOfCloud(CObjPtCloud& cloud, CObjPtCloud& curve, float* point, float* direction, float factor);
    // The longest boundary loop of the base region of the mesh, thinned
    // (runs closer than the square root of factor x the average edge
    // length; factor 0.5 when negative).
    int FindBaseOfMesh(CObjTriMesh& mesh, CObjPtCloud& curve, float* point, float* direction, float factor);

    // ---- developer aid ---------------------------------------------------------

    // Shows the cloud and three marker points over the document and stops at
    // the message "Break"; the view's temporary objects are cleared before
    // and after.
    void ShowDebugBreak(CObjPtCloud& cloud, const float* first, const CORVAPt& second, const float* third);
};
