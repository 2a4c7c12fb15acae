// "Find Axis" and "Find Base" on the selection: one undo step each, the
// results added with the selected object as their source, the first failure
// named in a message.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "prepline/detection/CORVAPLInlayTools.h"

namespace {

constexpr uint32_t Red = 0x0000FF;   // object colours hold red in the low byte
constexpr uint32_t Yellow = 0x00FFFF;
constexpr int PolylineDisplayMode = 5;
// A multiple of the cloud's average point distance, so the search radius follows the scan density:
// a spacing of 0.05 gives a radius of 0.5.
constexpr float AxisRadiusFactor = 10.0f;
constexpr float AxisLength = 5.0f;

// Does nothing without an application object, so the commands can report status unconditionally.
void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Packs a position and a direction into one cloud point, with the direction stored as the point's
// normal.
CORVAPt PointAt(const float* p, const float* n)
{
    CORVAPt q;
    q.x = p[0];
    q.y = p[1];
    q.z = p[2];
    q.nx = n[0];
    q.ny = n[1];
    q.nz = n[2];
    return q;
}

// One object's results, added once its search succeeded.
struct AxisResult {
    // Borrowed from the selection and used later as the source of both axis objects; never deleted
    // here.
    CORVAObject* source;
    float point[3];
    float direction[3];
};

}   // namespace

// Runs in two passes, first searching and then adding. A failed search stops only the first pass,
// so axes already found for earlier clouds are still added.
void CORVAPLInlayTools::FindAxis(const std::vector<CORVAObject*>& selection)
{
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Find Axis");
    orvena::platform::WaitCursor wait;
    // The axis objects join the document after the searches: an "Axis
    // Point" added for one cloud would otherwise count as a point the user
    // placed for the clouds after it.
    std::vector<AxisResult> results;
    for (CORVAObject* object : selection) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(object);
        // The cast result is tested first, so a null entry in the selection is skipped before
        // GetKind is called on it.
        if (!cloud || object->GetKind() != kindPtCloud)
            continue;
        // A negative average distance is taken as not yet computed. It has to be filled in before
        // the call below, which would otherwise get a negative radius.
        if (cloud->m_fAvgPointDistance < 0.0f) {
            cloud->ComputeBoundingBox();
            cloud->ComputeAveragePointDistance();
        }
        AxisResult result{object, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        if (FindAxisOfCloud(*cloud, AxisRadiusFactor * cloud->m_fAvgPointDistance, result.point, result.direction) !=
            0) {
            // The object's name is an argument of the text, never its format.
            orvena::platform::Ui().Message(StrPrintf("Could not find axis in object %s", object->GetName().c_str()));
            // Leaves the loop rather than the method, so the results gathered so far reach the
            // adding pass.
            break;
        }
        results.push_back(result);
    }
    if (doc == nullptr)
        return;
    for (const AxisResult& r : results) {
        auto* axisPoint = new CObjPtCloud;
        axisPoint->AddPoint(PointAt(r.point, r.direction));
        axisPoint->m_bHasNormals = true;
        axisPoint->ComputeBoundingBox();
        doc->AddObject(r.source, axisPoint, 1);
        axisPoint->SetStatus("Axis Point");
        axisPoint->SetPointSize(4.0f);
        axisPoint->SetColor(Red);

        auto* axisDirection = new CObjPtCloud;
        axisDirection->AddPoint(PointAt(r.point, r.direction));
        // The direction is a unit vector, so the segment is AxisLength long: from (1, 2, 3) along
        // (0, 0, 1) it ends at (1, 2, 8).
        const float end[3] = {r.point[0] + AxisLength * r.direction[0], r.point[1] + AxisLength * r.direction[1],
                              r.point[2] + AxisLength * r.direction[2]};
        axisDirection->AddPoint(PointAt(end, r.direction));
        axisDirection->m_bHasNormals = true;
        axisDirection->ComputeBoundingBox();
        doc->AddObject(r.source, axisDirection, 1);
        axisDirection->SetStatus("Axis Direction");
        axisDirection->SetPointSize(2.0f);
        axisDirection->SetDisplayMode(PolylineDisplayMode);
        axisDirection->SetColor(Yellow);
    }
}

// Unlike FindAxis, adds each result before searching the next object, so bases found before a
// failure stay in the document.
void CORVAPLInlayTools::FindBase(const std::vector<CORVAObject*>& selection)
{
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Find Base");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        // A null entry ends the loop, where FindAxis would skip it; the status still returns to
        // "Ready" below.
        if (object == nullptr)
            break;
        // Held by a smart pointer so that every early exit, including an unsupported object or a
        // missing document, frees the curve.
        auto curve = std::make_unique<CObjPtCloud>();
        float point[3] = {0.0f, 0.0f, 0.0f};
        float direction[3] = {0.0f, 0.0f, 1.0f};
        int result;
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object); cloud && object->GetKind() == kindPtCloud)
            result = FindBaseOfCloud(*cloud, *curve, point, direction, -1.0f);
        else if (auto* mesh = dynamic_cast<CObjTriMesh*>(object); mesh && object->GetKind() == kindTriMesh)
            result = FindBaseOfMesh(*mesh, *curve, point, direction, -1.0f);
        else
            break;
        if (result != 0) {
            curve.reset();
            orvena::platform::Ui().Message(StrPrintf("Could not find base in object %s", object->GetName().c_str()));
            SetStatus(m_pApp, "Ready");
            return;
        }
        // Without a document the search has still run, but its curve is discarded at the end of
        // this pass.
        if (doc == nullptr)
            continue;
        // Ownership is given up only here, once the search has succeeded and a document exists to
        // receive the curve.
        CObjPtCloud* curveObject = curve.release();
        doc->AddObject(object, curveObject, 1);
        curveObject->SetStatus("Base curve");
        curveObject->SetColor(Red);
        curveObject->SetDisplayMode(PolylineDisplayMode);
        // Combined with OR so that the other draw flags keep their values.
        curveObject->m_cDrawFlags |= CObjPtCloud::drawClosed;

        auto* line = new CObjLine(0);
        line->SetStartPoint(point[0], point[1], point[2]);
        // One unit long, as the direction is a unit vector: from (1, 2, 3) along (0, 0, 1) the
        // line ends at (1, 2, 4).
        line->SetEndPoint(point[0] + direction[0], point[1] + direction[1], point[2] + direction[2]);
        line->ComputeBoundingBox();
        doc->AddObject(object, line, 1);
        line->SetColor(Red);
        line->SetStatus("Base dir");
    }
    SetStatus(m_pApp, "Ready");
}
