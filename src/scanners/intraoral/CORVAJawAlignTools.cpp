// The axes and frames of parts, the display meshes, the view onto a part,
// the copies moved by a stored frame, the filter of ordered scans and the
// commands "Filter", "Align Parts" and "Apply Trafo". The registration of
// parts is in CORVAJawAlignTools_Registration.cpp.

#include "scanners/intraoral/CORVAJawAlignTools.h"

#include <cmath>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "core/NumericLocale.h"
#include "mesh/meshing/CORVAMeshPoints.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/AskThroughModel.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/intraoral/CORVAJawAlignDialogs.h"
#include "scanners/intraoral/CORVAScanTransform.h"

namespace {

// The packed raster row of a tag, as the part axes compare it.
int16_t RowOf(int32_t tag) { return static_cast<int16_t>(static_cast<uint32_t>(tag) >> 16); }

// Index pair of the longest chord inside one raster row (consecutive points
// of equal packed row), the first found on ties; false without one.
bool LongestRowChord(const std::vector<CORVAPt>& points, size_t& first, size_t& last)
{
    const size_t n = points.size();
    if (n < 2)
        return false;
    // The end of the run of equal rows that starts at each point, from the
    // back, so that every point finds its chord's end at once.
    std::vector<size_t> runEnd(n);
    // Filled from the back, each entry either takes over its right neighbour's end or, where the
    // row changes, is its own end. Rows 5, 5, 5, 7, 7 give 2, 2, 2, 4, 4.
    runEnd[n - 1] = n - 1;
    for (size_t i = n - 1; i-- > 0;)
        runEnd[i] = RowOf(points[i + 1].tag) == RowOf(points[i].tag) ? runEnd[i + 1] : i;
    bool found = false;
    float best = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        const size_t j = runEnd[i];
        if (j == i)
            continue;
        const float dx = points[j].x - points[i].x, dy = points[j].y - points[i].y, dz = points[j].z - points[i].z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // The strict comparison keeps the first of equally long chords. The flag lets a chord of
        // length zero count as found; GetLongestRowDirection then leaves it to the result of
        // Normalize whether there is a direction.
        if (!found || d2 > best) {
            found = true;
            best = d2;
            first = i;
            last = j;
        }
    }
    return found;
}

// Returns a copy, so the frame stays usable after the object has been changed or has left the
// document.
CORVAScanTransform FrameOf(const CORVAObject& object)
{
    CORVAScanTransform frame;
    object.GetFrameRotation(frame.R);
    object.GetFrameTranslation(frame.t);
    return frame;
}

}   // namespace

CORVAJawAlignTools::CORVAJawAlignTools() = default;

CORVAJawAlignTools::~CORVAJawAlignTools() = default;

// ---- axes and frames ----------------------------------------------------------------

int CORVAJawAlignTools::GetLongestRowDirection(const CObjPtCloud& cloud, float* direction)
{
    size_t first = 0, last = 0;
    if (!LongestRowChord(cloud.m_vPoints, first, last))
        return -1;
    const CORVAPt& a = cloud.m_vPoints[first];
    const CORVAPt& b = cloud.m_vPoints[last];
    direction[0] = b.x - a.x;
    direction[1] = b.y - a.y;
    direction[2] = b.z - a.z;
    return m_pMathCore->Normalize(direction[0], direction[1], direction[2]) == 0 ? 0 : -1;
}

int CORVAJawAlignTools::GetPartAxes(CObjPtCloud& cloud, float* cross, float* direction, float* normal)
{
    float centre[3];
    cloud.GetCenter(centre);
    // The centre of a curved part need not lie on its surface, so the normal is taken from the
    // point nearest to it; a cloud without such a point fails.
    const CORVAPt* nearest = cloud.FindNearestPoint(centre[0], centre[1], centre[2]);
    if (!nearest)
        return -1;
    normal[0] = nearest->nx;
    normal[1] = nearest->ny;
    normal[2] = nearest->nz;
    float d[3];
    if (GetLongestRowDirection(cloud, d) != 0)
        return -1;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    // The row chord can be tilted against the normal; the projection removes its share along the
    // normal, so that the axes become perpendicular. For the chord (0.6, 0, 0.8) and the normal
    // (0, 0, 1) it leaves (0.6, 0, 0), normalised to (1, 0, 0), and the cross axis below becomes
    // (0, -1, 0).
    m_pMathCore->ProjectPointOnPlane(d, origin, normal, direction);
    // A chord along the normal projects to nothing and gives no direction, so the part has no
    // axes.
    if (m_pMathCore->Normalize(direction[0], direction[1], direction[2]) != 0)
        return -1;
    m_pMathCore->CrossProduct(direction, normal, cross);
    return 0;
}

int CORVAJawAlignTools::GetPartFrameAt(CObjPtCloud& cloud, const float* point, float* rotation, float* translation)
{
    float c[3], d[3], n[3];
    if (GetPartAxes(cloud, c, d, n) != 0)
        return -1;
    // With cross = direction × normal and a point normal of unit length, the rows in this order
    // form a right-handed system, so the matrix is a rotation and not a mirroring. Swapping two
    // rows would flip the part.
    for (int k = 0; k < 3; ++k) {
        rotation[k] = c[k];
        rotation[3 + k] = d[k];
        rotation[6 + k] = n[k];
    }
    // Chosen so that the point itself lands on the origin: R·P + t = 0. With R the identity and P
    // = (1, 2, 3), t is (-1, -2, -3).
    for (int r = 0; r < 3; ++r)
        translation[r] =
            -(rotation[3 * r] * point[0] + rotation[3 * r + 1] * point[1] + rotation[3 * r + 2] * point[2]);
    return 0;
}

void CORVAJawAlignTools::InvertTransform(float* rotation, float* translation)
{
    // The inverse is complete before either array is written, since both serve as input and
    // output.
    const CORVAScanTransform inverse = CORVAScanTransform(rotation, translation).Inverse();
    inverse.ToFrame(rotation, translation);
}

void CORVAJawAlignTools::DrawFrameAxes(const float* rotation, const float* translation)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view)
        return;
    const CORVAScanTransform frame(rotation, translation);
    // The frame maps space into part coordinates, so its origin in space is the translation of the
    // inverse, while the rows of the rotation are already the axis directions in space. Each line
    // is therefore one unit long from that origin.
    const CORVAScanTransform inverse = frame.Inverse();
    const float* o = inverse.t;
    static constexpr int Palette[3] = {0, 3, 2};
    for (int r = 0; r < 3; ++r) {
        const float end[3] = {o[0] + rotation[3 * r], o[1] + rotation[3 * r + 1], o[2] + rotation[3 * r + 2]};
        view->AddMarkerLine(o, end, 3.0f, Palette[r]);
    }
}

// ---- display meshes, view and frames ---------------------------------------------------

void CORVAJawAlignTools::MakePartDisplayMesh(CObjPtCloud& part, CObjTriMesh& mesh)
{
    CORVAMeshPoints mesher;
    if (mesher.MeshGridCloud(part, mesh, true, -1.0f, false) != 0 || mesh.GetNumPoints() == 0)
        return;
    float n[3] = {0.0f, 0.0f, 0.0f};
    for (const CORVAPt& v : mesh.m_vPoints) {
        n[0] += v.nx;
        n[1] += v.ny;
        n[2] += v.nz;
    }
    // A lift that would be NaN or zero leaves the mesh where it lies.
    if (m_pMathCore->Normalize(n[0], n[1], n[2]) == 0) {
        // With the mean normal (0, 0, 1), a vertex at z = 1 goes to 1.05, which sets the display
        // mesh slightly off the points it was built from.
        constexpr float Lift = 0.05f;
        for (CORVAPt& v : mesh.m_vPoints) {
            v.x += Lift * n[0];
            v.y += Lift * n[1];
            v.z += Lift * n[2];
        }
    }
    // The vertices may have moved since centre and box were last computed, so the centre is marked
    // stale and the box computed anew.
    mesh.m_bCenterValid = 0;
    mesh.ComputeBoundingBox();
}

void CORVAJawAlignTools::ViewAlongPart(CObjTriMesh& mesh)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    if (!view)
        return;
    CObjPtCloud cloud;
    CORVAEditFunc().CopyMeshPointsToCloud(mesh, cloud);
    float c[3], d[3], n[3];
    if (GetPartAxes(cloud, c, d, n) != 0)
        return;
    view->SetViewAxes(c, d, n);
}

void CORVAJawAlignTools::ApplyObjectFrame(CORVAObject& object, CORVAObject& frameSource, CORVAObject& result)
{
    // Both frames are read before anything is written, and they may belong to the same object, as
    // when AlignJaw moves the additional scan by its own frame.
    const CORVAScanTransform frame = FrameOf(frameSource);
    const CORVAScanTransform own = FrameOf(object);
    if (object.GetKind() == kindPtCloud) {
        auto* source = dynamic_cast<CObjPtCloud*>(&object);
        auto* target = dynamic_cast<CObjPtCloud*>(&result);
        if (!source || !target)
            return;
        CORVAPtCloudFunc().TransformCloud(*source, *target, frame.R, frame.t);
    } else {
        auto* source = dynamic_cast<CObjTriMesh*>(&object);
        auto* target = dynamic_cast<CObjTriMesh*>(&result);
        if (!source || !target)
            return;
        CORVAMeshFunc().TransformCopyParallel(*source, *target, frame.R, frame.t);
    }
    result.m_nScanGridSize = object.m_nScanGridSize;
    // Written last, over whatever the transform left there. The copy thus carries the frame the
    // object had, not the one just applied, so applying a copy's frame again moves it once more.
    result.SetFrameRotation(own.R);
    result.SetFrameTranslation(own.t);
}

// ---- filter of ordered scans -------------------------------------------------------

int CORVAJawAlignTools::PreprocessAndMesh(CORVAObject& object, CObjTriMesh& result, int32_t mask, int32_t skip,
                                          float factor, int32_t minTriangles)
{
    CObjPtCloud copied;
    CObjPtCloud* cloud = nullptr;
    if (object.GetKind() == kindPtCloud) {
        cloud = dynamic_cast<CObjPtCloud*>(&object);
    } else if (object.GetKind() == kindTriMesh) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(&object);
        if (mesh) {
            CORVAEditFunc().CopyMeshPointsToCloud(*mesh, copied);
            // The size is carried over by hand, since the raster steps that follow work on this
            // cloud in place of the mesh.
            copied.m_nScanGridSize = mesh->m_nScanGridSize;
            cloud = &copied;
        }
    }
    if (!cloud)
        return -1;
    CORVAMeshPoints mesher;
    CObjPtCloud smoothed;
    if (mesher.PreprocessGridCloud(*cloud, smoothed, mask, skip, true) != 0)
        return -1;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Preprocessing: %d points\n", smoothed.GetNumPoints());
    // Cleared only after the smoothing succeeded: a failure above leaves the result as it was,
    // while a failed meshing leaves it without its earlier content.
    result.Clear();
    if (mesher.MeshGridCloud(smoothed, result, true, factor, false) != 0)
        return -1;
    // The vertex tags hold the thinned raster's positions, which lie inside
    // the input's raster; later steps read the input's size.
    result.m_nScanGridSize = object.m_nScanGridSize;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Meshing: %d points, %d triangles\n", result.GetNumPoints(), result.GetNumTriangles());
    // Removal comes before the box, edges and normals, which have to describe the remaining
    // triangles. With the minimum 1000, a part of 999 triangles goes and one of 1000 stays.
    CORVAMeshFunc().RemoveOutlierParts(result, result, minTriangles);
    if (m_pApp)
        m_pApp->SetProgress(0);
    result.m_bCenterValid = 0;
    result.ComputeBoundingBox();
    result.EnsureMeshEdges();
    result.UpdateNormals(false);
    return 0;
}

// ---- commands -------------------------------------------------------------------------

void CORVAJawAlignTools::Filter(const std::vector<CORVAObject*>& selection)
{
    CORVAJawAlignFilterDlg dlg;
    dlg.m_nSmoothingMask = 3;
    dlg.m_fMeshingFactor = 6.0f;
    dlg.m_nMinSizeSplit = 1000;
    dlg.m_nSkip = 2;
    dlg.m_nKeepOldData = 0;
    if (!dlg.DoModal())
        return;
    orvena::document::ObjectCommand command{.undoLabel = "Filter",
                                            .showsStatus = false,
                                            .resultStatus = "Filtered",
                                            .keepOldData = dlg.m_nKeepOldData != 0,
                                            .failureMessage = "Error filtering %s"};
    // Every object is tried: one that is neither a cloud nor a mesh fails
    // with the same message as a scan that cannot be meshed.
    const auto accepts = [](const CORVAObject&) { return true; };
    // A null return marks the object as failed for RunObjectCommand; the unique pointer frees the
    // unfinished mesh.
    const auto filter = [this, &dlg](CORVAObject& object) -> std::unique_ptr<CORVAObject> {
        auto mesh = std::make_unique<CObjTriMesh>();
        if (PreprocessAndMesh(object, *mesh, dlg.m_nSmoothingMask, dlg.m_nSkip, dlg.m_fMeshingFactor,
                              dlg.m_nMinSizeSplit) != 0)
            return nullptr;
        return mesh;
    };
    orvena::document::RunObjectCommand(*this, command, selection, accepts, filter);
}

void CORVAJawAlignTools::AlignParts(const std::vector<CORVAObject*>& selection,
                                    const std::vector<CORVAObject*>& fixedPart)
{
    // The moving object has to be a point cloud, because AlignPart takes one; the fixed object may
    // also be a mesh, of which the vertices count.
    auto* moving = !selection.empty() && selection.front() && selection.front()->GetKind() == kindPtCloud
                       ? dynamic_cast<CObjPtCloud*>(selection.front())
                       : nullptr;
    CORVAObject* fixed = fixedPart.empty() ? nullptr : fixedPart.front();
    if (!moving || !fixed || !m_pDoc)
        return;
    CORVAJawAlignPartRegiDlg dlg;
    dlg.m_nPreRegistration = 1;
    dlg.m_nBestFitRegistration = 1;
    dlg.m_nKeepOldData = 0;
    if (!dlg.DoModal())
        return;
    m_pDoc->BeginUndoStep("Align Parts");
    orvena::platform::WaitCursor wait;
    auto result = std::make_unique<CObjPtCloud>();
    // The step of 1.0 places four of the five starts one unit from the centre, along either sense
    // of cross and direction; the fifth is the centre itself. On failure the unique pointer drops
    // the result and the document gets no object.
    if (AlignPart(*moving, 1.0f, *fixed, *result) != 0) {
        orvena::platform::Ui().Message("Aligning parts failed!");
        return;
    }
    CObjPtCloud* added = result.release();
    m_pDoc->AddObject(moving, added, dlg.m_nKeepOldData != 0 ? 1 : 0);
    added->SetStatus("Aligned");
    m_pDoc->UpdateAllViews(1);
}

void CORVAJawAlignTools::ApplyTrafo(const std::vector<CORVAObject*>& selection,
                                    const std::vector<CORVAObject*>& frameSource)
{
    CORVAObject* source = frameSource.empty() ? nullptr : frameSource.front();
    if (!source || !m_pDoc)
        return;
    orvena::platform::KeepOldDataRequest request{"Apply Trafo", 0};
    if (!orvena::platform::AskThroughModel(request))
        return;
    // Read before the loop: the frame source may be one of the selected
    // objects and leave the document with its copy.
    const CORVAScanTransform frame = FrameOf(*source);
    // An empty cloud that only carries the frame into ApplyObjectFrame, so that each pass reads
    // the same pose even after the source has been replaced.
    CObjPtCloud holder;
    holder.SetFrameRotation(frame.R);
    holder.SetFrameTranslation(frame.t);
    m_pDoc->BeginUndoStep("Apply Trafo");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : selection) {
        // Only clouds and meshes have a copy to move; anything else would
        // add an empty mesh.
        if (!object || (object->GetKind() != kindPtCloud && object->GetKind() != kindTriMesh))
            continue;
        std::unique_ptr<CORVAObject> copy;
        if (object->GetKind() == kindPtCloud)
            copy = std::make_unique<CObjPtCloud>();
        else
            copy = std::make_unique<CObjTriMesh>();
        // The frame source, if selected, is moved by its own frame like the others, and each copy
        // keeps its object's stored frame.
        ApplyObjectFrame(*object, holder, *copy);
        CORVAObject* added = copy.release();
        m_pDoc->AddObject(object, added, request.keepOldData != 0 ? 1 : 0);
        added->SetStatus("transformed");
    }
    m_pDoc->UpdateAllViews(1);
}
