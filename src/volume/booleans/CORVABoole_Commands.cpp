// The document commands of the Boolean operator: intersect, unite and
// subtract two meshes, their intersection curves, and the polygons into
// which drawn polylines cut a triangle.

#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "volume/booleans/CORVABoole.h"

// The wording of one command and the mode it hands to Boole. The commands fill it by position, so
// a change of field order has to be repeated in their initialisers; swapped strings would still
// compile.
struct CORVABoole::BooleanCommandTexts {
    const char* caption;   // of the keep-old-data question
    const char* undoLabel;
    const char* runningStatus;
    int mode;
    const char* failureMessage;
    const char* resultStatus;
    bool emptyResultRetitles;   // an empty result sets the frame title
};

namespace {

// The frame title after a Boolean that left nothing.
constexpr const char* kEmptyDocumentTitle = "untitled - Orvena";

constexpr float kPolygonPointSize = 3.0f;
// Added to the application's base point size for the curves.
constexpr float kCurvePointSizeStep = 2.0f;

CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Only the front object counts, even when a mesh follows further back. An empty selection, a null
// front and an object of another type all give null, and the commands then return without a
// change.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& selection)
{
    return selection.empty() ? nullptr : dynamic_cast<CObjTriMesh*>(selection.front());
}

std::string Numbered(const char* format, int k)
{
    char text[64];
    std::snprintf(text, sizeof text, format, k);
    return text;
}

// Squared distance from p to the segment a-b and its closest point.
double SegmentDistance2(const float* p, const float* a, const float* b, float* closest)
{
    double ab[3], ap[3];
    double len2 = 0.0, dot = 0.0;
    for (int d = 0; d < 3; ++d) {
        ab[d] = static_cast<double>(b[d]) - a[d];
        ap[d] = static_cast<double>(p[d]) - a[d];
        len2 += ab[d] * ab[d];
        dot += ab[d] * ap[d];
    }
    // A zero-length segment gives t = 0, so its closest point is a. Otherwise the projection of p
    // is clamped to the ends: a = (0,0,0), b = (10,0,0), p = (12,5,0) gives t = 120 / 100 = 1.2,
    // clamped to 1, closest point (10,0,0) and squared distance 4 + 25 = 29.
    double t = len2 > 0.0 ? dot / len2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    double dist2 = 0.0;
    for (int d = 0; d < 3; ++d) {
        const double c = a[d] + t * ab[d];
        closest[d] = static_cast<float>(c);
        dist2 += (p[d] - c) * (p[d] - c);
    }
    return dist2;
}

}   // namespace

void CORVABoole::IntersectCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second)
{
    // The last field is false: an empty intersection, as of two meshes that lie apart, leaves the
    // frame title alone, unlike an empty union or difference.
    static const BooleanCommandTexts texts{"Intersection",
                                           "Intersect meshes",
                                           "Intersecting...",
                                           ModeIntersection,
                                           "Intersection failed!",
                                           "Intersect",
                                           false};
    RunBooleanCommand(texts, first, second);
}

void CORVABoole::UniteCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second)
{
    static const BooleanCommandTexts texts{"Union",         "Unite meshes", "Uniting...", ModeUnion,
                                           "Union failed!", "Union",        true};
    RunBooleanCommand(texts, first, second);
}

void CORVABoole::SubtractCommand(const std::vector<CORVAObject*>& first, const std::vector<CORVAObject*>& second)
{
    static const BooleanCommandTexts texts{"Difference", "Subtracting meshes", "Subtracting...",
                                           ModeAMinusB,  "Difference failed!", "Diff",
                                           true};
    RunBooleanCommand(texts, first, second);
}

// The question comes before BeginUndoStep, so cancelling it opens no undo step. The step is opened
// before anything is added or taken out, so that the new object and the removal of A and B belong
// to the same step.
void CORVABoole::RunBooleanCommand(const BooleanCommandTexts& texts, const std::vector<CORVAObject*>& first,
                                   const std::vector<CORVAObject*>& second)
{
    CObjTriMesh* a = FirstMesh(first);
    CObjTriMesh* b = FirstMesh(second);
    CORVADoc* doc = m_pDoc;
    if (!doc || !a || !b || a == b)
        return;
    orvena::platform::KeepOldDataRequest request{texts.caption, 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVAApp* app = AppOf(*this);
    doc->BeginUndoStep(texts.undoLabel);
    orvena::platform::WaitCursor wait;
    SetStatus(app, texts.runningStatus);

    auto result = std::make_unique<CObjTriMesh>();
    // Status 1, where the result is only a copy of A, is handled like -1: the copy is dropped and
    // not added to the document.
    if (Boole(*a, *b, texts.mode, *result) != 0) {
        result.reset();
        orvena::platform::Ui().Message(texts.failureMessage);
        return;
    }
    // An empty result still counts as success. Nothing is added, but A and B are taken out below
    // unless the user chose to keep them.
    if (result->GetNumPoints() > 0) {
        CObjTriMesh* added = result.release();
        doc->AddObject(a, added, 1);
        added->SetStatus(texts.resultStatus);
        added->SetDisplayMode(a->GetDisplayMode());
    } else if (texts.emptyResultRetitles) {
        if (CORVAViewSet* views = doc->GetViewSet())
            views->SetFrameTitle(kEmptyDocumentTitle);
    }
    // This comes last because a is still needed above, as the source of the added object and for
    // its display mode.
    if (request.keepOldData == 0) {
        orvena::document::TakeOutIntoUndo(*doc, b);
        orvena::document::TakeOutIntoUndo(*doc, a);
    }
    SetStatus(app, "Ready");
}

void CORVABoole::IntersectionCurvesCommand(const std::vector<CORVAObject*>& first,
                                           const std::vector<CORVAObject*>& second)
{
    CObjTriMesh* a = FirstMesh(first);
    CObjTriMesh* b = FirstMesh(second);
    CORVADoc* doc = m_pDoc;
    if (!doc || !a || !b || a == b)
        return;
    CORVAApp* app = AppOf(*this);
    doc->BeginUndoStep("Intersection curves");
    orvena::platform::WaitCursor wait;
    SetStatus(app, "Calculating intersection curves...");
    std::vector<CObjPtCloud> curves;
    const int status = FindIntersectionCurves(*a, *b, curves);
    SetStatus(app, "Ready");
    if (status != 0) {
        orvena::platform::Ui().Message("Calculating intersection curves failed!");
        return;
    }
    // Without an application the base size counts as 0 and the curves get size 2; a base size of 3
    // gives 5.
    const float pointSize = static_cast<float>(app ? app->m_Settings.m_nDefaultPtSize : 0) + kCurvePointSizeStep;
    for (size_t k = 0; k < curves.size(); ++k) {
        auto* added = new CObjPtCloud(curves[k]);
        doc->AddObject(a, added, 1);
        added->SetStatus(Numbered("Curve %d", static_cast<int>(k) + 1));
        added->SetMosaicIndex(added->GetId());
        added->SetDisplayMode(dispPolyline);
        added->SetColor(255);
        added->SetPointSize(pointSize);
        // The assignment replaces the flags that came with the copied cloud, whereas
        // PolygonsOfTriangleCommand adds drawClosed to those already set.
        added->m_cDrawFlags = CObjPtCloud::drawClosed | CObjPtCloud::drawSpheres;
    }
}

void CORVABoole::PolygonsOfTriangleCommand(const std::vector<CORVAObject*>& meshes,
                                           const std::vector<CORVAObject*>& polylines)
{
    CObjTriMesh* mesh = FirstMesh(meshes);
    CORVADoc* doc = m_pDoc;
    // All point clouds of the second selection are used, not just the first, and other objects are
    // passed over. If none is left, the question is still asked, and GetPolygonsOfTriangle then
    // returns -1 for the empty list.
    std::vector<CObjPtCloud*> curves;
    for (CORVAObject* object : polylines)
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object))
            curves.push_back(cloud);
    if (!doc || !mesh)
        return;
    orvena::platform::KeepOldDataRequest request{"Get Polygons Of Triangle", 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVAApp* app = AppOf(*this);
    doc->BeginUndoStep("Get Polygons Of Triangle");
    orvena::platform::WaitCursor wait;
    SetStatus(app, "Polygons of Triangle...");

    std::vector<std::unique_ptr<CObjPtCloud>> polygons;
    if (GetPolygonsOfTriangle(*mesh, std::vector<const CObjPtCloud*>(curves.begin(), curves.end()), polygons) != 0) {
        orvena::platform::Ui().Message("Get Polygons Of Triangle failed!");
        return;
    }
    for (size_t k = 0; k < polygons.size(); ++k) {
        CObjPtCloud* added = polygons[k].release();
        doc->AddObject(mesh, added, 1);
        added->SetName(Numbered("Polygon %d", static_cast<int>(k)));
        added->SetDisplayMode(dispPolyline);
        added->m_cDrawFlags |= CObjPtCloud::drawClosed;
        added->SetMosaicIndex(added->GetId());
        added->SetPointSize(kPolygonPointSize);
    }
    if (request.keepOldData == 0) {
        orvena::document::TakeOutIntoUndo(*doc, mesh);
        for (CObjPtCloud* curve : curves)
            orvena::document::TakeOutIntoUndo(*doc, curve);
    }
    SetStatus(app, "Ready");
}

// Enters the polylines as if they were intersection curves on a mesh of one triangle, one cut
// segment per polyline, and lets BuildTrianglePolygons trace the pieces. It works in the
// operator's own members, so an intersection held there before is lost.
int CORVABoole::GetPolygonsOfTriangle(const CObjTriMesh& mesh, const std::vector<const CObjPtCloud*>& polylines,
                                      std::vector<std::unique_ptr<CObjPtCloud>>& polygons)
{
    polygons.clear();
    if (mesh.m_vTriangles.empty() || polylines.empty())
        return -1;
    // Checked before any member is touched. Two points are the minimum because the first and the
    // last are snapped separately.
    for (const CObjPtCloud* line : polylines)
        if (!line || line->m_vPoints.size() < 2)
            return -1;
    const CORVAMeshTri& first = mesh.m_vTriangles.front();
    for (int k = 0; k < 3; ++k)
        if (first.Corner(k) < 0 || first.Corner(k) >= mesh.GetNumPoints())
            return -1;

    // The triangle alone, as vertices 0, 1 and 2: the polygon tracing tells
    // corners from curve points (vertices 3 on) by their vertex numbers.
    CObjTriMesh triangle;
    for (int k = 0; k < 3; ++k)
        triangle.m_vPoints.push_back(mesh.m_vPoints[static_cast<size_t>(first.Corner(k))]);
    CORVAMeshTri tri = first;
    tri.i0 = 0;
    tri.i1 = 1;
    tri.i2 = 2;
    triangle.m_vTriangles.push_back(tri);
    triangle.ComputeBoundingBox();
    CObjTriMesh none;
    // The code below needs m_vPoints, m_vCurvesA and m_vCutSegments to be empty after this call,
    // since curve c is addressed as m_vCurvesA[c].
    SetInputMeshes(triangle, none, none);
    // The mesh none is local, so it must not stay registered as the result once this method
    // returns.
    m_pResult = nullptr;
    const float* corners[3];
    // These pointers lead into m_WorkMeshA's point vector, which must not grow while they are in
    // use. SegmentDistance2 reads x, y and z through them as consecutive floats.
    for (int k = 0; k < 3; ++k)
        corners[k] = &m_WorkMeshA.m_vPoints[static_cast<size_t>(k)].x;

    for (const CObjPtCloud* line : polylines) {
        m_vCurvesA.emplace_back();
        for (const CORVAPt& p : line->m_vPoints) {
            IntersectionPoint ip;
            ip.x = p.x;
            ip.y = p.y;
            ip.z = p.z;
            ip.edgeMesh = 0;
            // The size is read before the push, so m_vPoints[k] becomes vertex k + 3. Polylines of
            // 4 and 3 points get vertices 3 to 6 and 7 to 9, and their curves hold indices 0 to 3
            // and 4 to 6.
            ip.vertexInA = static_cast<int32_t>(m_vPoints.size()) + 3;
            ip.vertexInB = 0;
            ip.twin = -1;
            m_vPoints.push_back(ip);
        }
    }
    int32_t next = 0;
    for (size_t c = 0; c < polylines.size(); ++c) {
        Curve& curve = m_vCurvesA[c];
        const int32_t n = static_cast<int32_t>(polylines[c]->m_vPoints.size());
        for (int32_t i = 0; i < n; ++i)
            curve.push_back(next + i);
        next += n;
        int slots[2] = {0, 0};
        for (int end = 0; end < 2; ++end) {
            // Only the two ends move, because the segment needs an entry and an exit edge; inner
            // points stay as drawn.
            IntersectionPoint& ip = m_vPoints[static_cast<size_t>(curve[end == 0 ? 0 : curve.size() - 1])];
            const float point[3] = {ip.x, ip.y, ip.z};
            double best = std::numeric_limits<double>::infinity();
            float snapped[3] = {ip.x, ip.y, ip.z};
            for (int s = 0; s < 3; ++s) {
                float closest[3];
                const double d2 = SegmentDistance2(point, corners[s], corners[(s + 1) % 3], closest);
                // An end on corner 1 has distance 0 to slot 0 (corners 0 and 1) and to slot 1
                // (corners 1 and 2); the strict comparison keeps slot 0.
                if (d2 < best) {
                    best = d2;
                    slots[end] = s;
                    for (int d = 0; d < 3; ++d)
                        snapped[d] = closest[d];
                }
            }
            ip.x = snapped[0];
            ip.y = snapped[1];
            ip.z = snapped[2];
        }
        CutSegment segment;
        segment.mesh = 0;
        segment.entryEdge = slots[0];
        segment.exitEdge = slots[1];
        segment.curve = static_cast<int32_t>(c);
        // These are positions within the curve, not indices into m_vPoints, so they start at 0 for
        // each polyline.
        segment.firstPoint = 0;
        segment.lastPoint = n - 1;
        m_vCutSegments.push_back(segment);
    }
    for (size_t k = 0; k < m_vCutSegments.size(); ++k) {
        const CutSegment& s = m_vCutSegments[k];
        m_pMonitor->LogFormat("%d: mesh = %d, edge1 = %d, edge2 = %d, crv = %d, start = %d, end = %d\n",
                              static_cast<int>(k), s.mesh, s.entryEdge, s.exitEdge, s.curve, s.firstPoint, s.lastPoint);
    }

    // Cuts that do not cross divide a triangle into one polygon more than there are cuts: 2 cuts
    // give 3.
    std::vector<CObjPtCloud> traced(m_vCutSegments.size() + 1);
    std::vector<PolygonChain> chains;
    std::vector<CORVAPt> points;
    if (BuildTrianglePolygons(m_vCutSegments, chains, points, traced, 0) != 0)
        return -1;
    // The traced polygons fill the front of the list.
    for (const CObjPtCloud& polygon : traced) {
        if (polygon.m_vPoints.empty())
            break;
        polygons.push_back(std::make_unique<CObjPtCloud>(polygon));
    }
    return 0;
}
