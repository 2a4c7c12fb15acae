/*
 * Gives the curve correction method bodies that do no work: the arguments are cast to void, no
 * member is read or written, and nothing is stored through a pointer or reference. The bool
 * methods answer false, the int methods answer 0, and the void methods leave their output clouds
 * and curves as they came in. Since no state is kept between calls, the methods can be called in
 * any order.
 */
#include "prepline/CORVAPLCorrectionInlay.h"

#include "objects/CObjTriMesh.h"

CORVAPLCorrectionInlay::CORVAPLCorrectionInlay() = default;

CORVAPLCorrectionInlay::~CORVAPLCorrectionInlay() = default;

// Neither pointer is kept, so the curve and the mesh may be destroyed before this object.
void CORVAPLCorrectionInlay::Attach(CObjPtCloud* targetCurve, CObjTriMesh* mesh)
{
    (void)targetCurve;
    (void)mesh;
}

void CORVAPLCorrectionInlay::AttachCloud(CORVAObject* surface, CObjPtCloud* targetCurve)
{
    (void)surface;
    (void)targetCurve;
}

// The normal is not read, so a null pointer has no effect here.
void CORVAPLCorrectionInlay::SetPlaneNormal(const float* normal) { (void)normal; }

bool CORVAPLCorrectionInlay::PickCurvePoint(const float* origin, const float* direction, float tolerance2, int& segment,
                                            float* point)
{
    (void)origin;
    (void)direction;
    (void)tolerance2;
    (void)segment;
    (void)point;
    // Reports a miss for every ray; segment and point still hold the caller's values, so they mean
    // something only if the caller set them.
    return false;
}

bool CORVAPLCorrectionInlay::PickVisibleCurvePoint(const float* origin, const float* direction, float tolerance2,
                                                   int& segment, float* point)
{
    (void)origin;
    (void)direction;
    (void)tolerance2;
    (void)segment;
    (void)point;
    // The answer does not depend on a mesh, and segment is not reset to a marker such as -1.
    return false;
}

bool CORVAPLCorrectionInlay::PickMeshPoint(const float* origin, const float* direction, float* hit)
{
    (void)origin;
    (void)direction;
    (void)hit;
    return false;
}

bool CORVAPLCorrectionInlay::PickCloudSurfacePoint(const float* origin, const float* direction, float* hit)
{
    (void)origin;
    (void)direction;
    (void)hit;
    // As with the mesh pick, hit is not written.
    return false;
}

bool CORVAPLCorrectionInlay::PickGivenPoint(const float* origin, const float* direction, float tolerance2, float* point,
                                            const float* givenPoint)
{
    (void)origin;
    (void)direction;
    (void)tolerance2;
    (void)point;
    (void)givenPoint;
    return false;
}

bool CORVAPLCorrectionInlay::FindNearestCurveSegment(const float* point, float tolerance2, int& segment, float* foot)
{
    (void)point;
    (void)tolerance2;
    (void)segment;
    (void)foot;
    // False even for a point lying exactly on the curve; segment and foot stay unwritten.
    return false;
}

void CORVAPLCorrectionInlay::DetermineStrokeDirection(const CObjPtCloud& stroke, int strokeIndex, int segment)
{
    (void)stroke;
    (void)strokeIndex;
    (void)segment;
}

int CORVAPLCorrectionInlay::StrokeDirectionAt(const CObjPtCloud& stroke, int strokeIndex, int segment) const
{
    (void)stroke;
    (void)strokeIndex;
    (void)segment;
    // 0 is neither 1 nor -1, so a caller that compares the result with either value finds no
    // match.
    return 0;
}

void CORVAPLCorrectionInlay::DirectionFromCurvePoint(const float* point, int segment, float* direction) const
{
    (void)point;
    (void)segment;
    (void)direction;
}

void CORVAPLCorrectionInlay::DirectionFromNextCurvePoint(const float* point, int segment, float* direction) const
{
    (void)point;
    (void)segment;
    (void)direction;
}

int CORVAPLCorrectionInlay::GuideEndDirection(const CObjPtCloud& guide, const float* point, float* direction) const
{
    (void)guide;
    (void)point;
    (void)direction;
    // The result is 0 for any guide, an empty one included, and direction keeps what the caller
    // stored in it.
    return 0;
}

int CORVAPLCorrectionInlay::GuideStartDirection(const CObjPtCloud& guide, const float* point, float* direction) const
{
    (void)guide;
    (void)point;
    (void)direction;
    return 0;
}

// The output cloud is neither cleared nor filled, so points from an earlier call stay in it.
void CORVAPLCorrectionInlay::SmoothStroke(const CObjPtCloud& stroke, const float* mousePoint, int startSegment,
                                          int endSegment, CObjPtCloud& out)
{
    (void)stroke;
    (void)mousePoint;
    (void)startSegment;
    (void)endSegment;
    (void)out;
}

void CORVAPLCorrectionInlay::SmoothStrokeWithGuide(const CObjPtCloud& stroke, const float* mousePoint, int startSegment,
                                                   int endSegment, const CObjPtCloud& guide, CObjPtCloud& out)
{
    (void)stroke;
    (void)mousePoint;
    (void)startSegment;
    (void)endSegment;
    (void)guide;
    (void)out;
}

void CORVAPLCorrectionInlay::SmoothCurveToPoint(const CObjPtCloud& curve, const float* mousePoint,
                                                const CObjPtCloud& guide, int closing, CObjPtCloud& out)
{
    (void)curve;
    (void)mousePoint;
    (void)guide;
    (void)closing;
    (void)out;
}

// No point is taken from the stroke, and the indices are not checked, so values outside the curve
// are harmless.
void CORVAPLCorrectionInlay::ReplaceCurveSection(const CObjPtCloud& stroke, int first, int last)
{
    (void)stroke;
    (void)first;
    (void)last;
}

void CORVAPLCorrectionInlay::ReplaceNearerArc(const CObjPtCloud& stroke, int first, int last)
{
    (void)stroke;
    (void)first;
    (void)last;
}

void CORVAPLCorrectionInlay::ReplaceArcOnCloud(const CObjPtCloud& stroke, int first, int last)
{
    (void)stroke;
    (void)first;
    (void)last;
}

void CORVAPLCorrectionInlay::ReplaceArcForward(const CObjPtCloud& stroke, int first, int last)
{
    (void)stroke;
    (void)first;
    (void)last;
}

void CORVAPLCorrectionInlay::ReplaceArcReverse(const CObjPtCloud& stroke, int first, int last)
{
    (void)stroke;
    (void)first;
    (void)last;
}

// Nothing is appended to out, whatever the stroke holds.
void CORVAPLCorrectionInlay::ProjectStrokeOnCloud(const CObjPtCloud& stroke, CObjPtCloud& out)
{
    (void)stroke;
    (void)out;
}

void CORVAPLCorrectionInlay::AppendCurveProjectedOnMesh(const CObjPtCloud& curve, CObjPtCloud& out)
{
    (void)curve;
    (void)out;
}

void CORVAPLCorrectionInlay::ProjectCurveOnMesh(const CObjPtCloud& curve, CObjPtCloud& out)
{
    (void)curve;
    (void)out;
}

// The curve keeps its positions and normals.
void CORVAPLCorrectionInlay::SnapCurveToMesh(CObjPtCloud& curve) { (void)curve; }

void CORVAPLCorrectionInlay::StoreCurveCounterClockwise(CObjPtCloud& curve) { (void)curve; }

// The curve keeps its point count and spacing.
void CORVAPLCorrectionInlay::ResampleCurve(CObjPtCloud& curve) { (void)curve; }
