// Tool operations of the tray core: the orientation of an element placed on
// the tray, the manual block-out of the wax model, and the element fit
// between two points.

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAQTrafo.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/CORVAWorkflowState.h"
#include "platform/Services.h"
#include "tray/core/CORVAKerbixCore.h"

namespace {

constexpr int ProcessingString = 204;
constexpr int ReadyString = 201;
constexpr int WaitCursorMode = 2;
constexpr int ArrowCursorMode = 0;
constexpr int32_t SelectedTriangleTag = 1;
const float NoTranslation[3] = {0.0f, 0.0f, 0.0f};

// The most negative and the largest non-negative signed distance of the
// points from the plane; each stays 0 when no point lies on its side.
struct PlaneSides {
    float negative = 0.0f;
    float positive = 0.0f;
    // The smaller reach of the two sides.
    float Extent() const { return std::fmin(-negative, positive); }
    bool PositiveIsLarger() const { return positive > -negative; }
};

PlaneSides MeasureSides(const CORVAMathCore& math, const std::vector<CORVAPt>& points, const float* planePoint,
                        const float* planeNormal)
{
    PlaneSides sides;
    for (const CORVAPt& p : points) {
        const float d = math.SignedDistancePointPlane(&p.x, planePoint, planeNormal);
        if (d < 0.0f)
            sides.negative = std::fmin(sides.negative, d);
        else
            sides.positive = std::fmax(sides.positive, d);
    }
    return sides;
}

}   // namespace

void CORVAKerbixCore::FindElementOrientation(CObjTriMesh& tray, const float* point, const float* direction,
                                             float* orientation)
{
    const float plusZ[3] = {0.0f, 0.0f, 1.0f};
    float R[9];
    m_pMathCore->ComputeRotationBetweenVectors(direction, plusZ, R);
    // Only the turned positions are read, so the vertices are turned without
    // copying the rest of the mesh.
    std::vector<CORVAPt> turned(tray.m_vPoints.size());
    for (size_t i = 0; i < turned.size(); ++i)
        m_pMathCore->TransformPoint(&tray.m_vPoints[i].x, &turned[i].x, R, NoTranslation);
    float p[3];
    m_pMathCore->TransformPoint(point, p, R, NoTranslation);

    int best = 0;
    PlaneSides bestSides;
    float bestExtent = std::numeric_limits<float>::infinity();
    for (int i = 0; i < ElementOrientationSteps; ++i) {
        const double a = static_cast<double>(i) / ElementOrientationSteps * M_PI;
        const float n[3] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0.0f};
        const PlaneSides sides = MeasureSides(*m_pMathCore, turned, p, n);
        if (sides.Extent() < bestExtent) {
            bestExtent = sides.Extent();
            bestSides = sides;
            best = i;
        }
    }
    const double a = static_cast<double>(best) / ElementOrientationSteps * M_PI;
    const float sign = bestSides.PositiveIsLarger() ? -1.0f : 1.0f;
    const float result[3] = {sign * static_cast<float>(std::cos(a)), sign * static_cast<float>(std::sin(a)), 0.0f};
    m_pMathCore->InverseTransformPoint(result, orientation, R, NoTranslation);
}

float CORVAKerbixCore::MeasurePlaneSides(const CObjPtCloud& cloud, const float* planePoint, const float* planeNormal,
                                         unsigned char* flag)
{
    const PlaneSides sides = MeasureSides(*m_pMathCore, cloud.m_vPoints, planePoint, planeNormal);
    if (sides.PositiveIsLarger()) {
        *flag = 1;
        return -sides.negative;
    }
    *flag = 0;
    return sides.positive;
}

int CORVAKerbixCore::FitElementBetweenPoints(const CObjTriMesh& element, const float* p1, const float* p2, float width,
                                             CObjTriMesh& result)
{
    CObjTriMesh fitted = element;
    fitted.ComputeBoundingBox();
    float box[6];
    fitted.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    float axis[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // The box of a flat element keeps a small extent, but coinciding points
    // give no direction and would fill the mesh with non-numbers.
    if (!(length > 0.0f) || !std::isfinite(length))
        return Failure;
    const float xExtent = box[1] - box[0], zExtent = box[5] - box[4];
    axis[0] /= length;
    axis[1] /= length;
    axis[2] /= length;

    const float across = width / xExtent, along = length / zExtent;
    for (CORVAPt& v : fitted.m_vPoints) {
        v.x *= across;
        v.y *= across;
        v.z *= along;
    }
    const float foot[3] = {0.0f, 0.0f, box[4] * along};
    const float plusZ[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    m_pMathCore->ComputeAlignmentTransform(foot, p1, plusZ, axis, R, t, false);
    CORVAQTrafo trafo;
    trafo.SetFromMatrix(R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8], t[0], t[1], t[2]);
    fitted.Transform(trafo);
    fitted.UpdateNormals();
    fitted.ComputeBoundingBox();
    result = std::move(fitted);
    return Success;
}

int CORVAKerbixCore::BlockOutManually(CObjTriMesh& waxModel)
{
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CORVADoc* doc = m_pDoc;
    auto filled = std::make_unique<CObjTriMesh>();
    int code = Failure;
    {
        orvena::platform::WaitCursor wait;
        if (m_pView)
            m_pView->SetCursorMode(WaitCursorMode);
        app->SetStatusText(app->GetString(ProcessingString, "Processing..."), 0);
        // Without a document there is no wax model to replace.
        if (doc) {
            std::vector<CORVAMeshTri*> selection;
            for (CORVAMeshTri& t : waxModel.m_vTriangles)
                if (t.tag == SelectedTriangleTag)
                    selection.push_back(&t);
            try {
                CORVAMeshFunc meshFunc;
                code = meshFunc.RemoveConcaveAreas(waxModel, selection, *filled);
            } catch (...) {
                code = Failure;
            }
        }
        app->SetStatusText(app->GetString(ReadyString, "Ready"), 0);
        if (m_pView)
            m_pView->SetCursorMode(ArrowCursorMode);
    }
    if (code != Success) {
        orvena::platform::Ui().Message(app->GetString(BlockOutManuallyFailedString, "Error blocking out manually!"));
        return Failure;
    }

    doc->BeginUndoStep(app->GetString(BlockOutManuallyUndoString, "Blockout manual"));
    CObjTriMesh* added = filled.release();
    // The new mesh takes the name "WaxModel" and the old one goes into the
    // undo step.
    doc->AddObject(&waxModel, added, 0);
    added->m_fTransparency = WaxModelTransparency;
    doc->m_nToolUndoState = 1;
    if (doc->m_pWorkflowDlg)
        doc->m_pWorkflowDlg->AutosaveProgress(0);
    doc->UpdateAllViews(1);
    return Success;
}
