/*
 * Cuts point clouds and triangle meshes by a family of parallel planes and collects the resulting
 * curves in one set per plane. SliceObjects drives the work: GetSliceRange turns the extent along
 * the normal into a number of planes, sliceArray sorts an object's points or triangles by plane,
 * and each filled slice is then cut on its own. The set index is the plane number plus an offset,
 * and this relation holds until TrimEmptySlices drops the empty ends as the last step.
 * OpenSliceAtPlane is a separate entry that asks for the parameters and hands them to the
 * installed opener without slicing anything itself.
 */
#include "mesh/meshing/CORVASlicing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "core/Vec3.h"
#include "mesh/dialogs/CAnaSliceObjParamDlg.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// Display mode of the polylines a mesh section gives.
constexpr int kPolylineDisplayMode = 5;
// The default slice distance divides the extent into this many slices.
constexpr float kDefaultSliceCount = 120.0f;

CORVASlicing::SlicingToolOpener& SlicingToolSlot()
{
    // A function-local static is built on first use, so an opener can be installed even while
    // other files' statics are still being initialised.
    static CORVASlicing::SlicingToolOpener slot;
    return slot;
}

bool Finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

std::string Format(const char* format, int a, int b)
{
    char text[64];
    // Output longer than the buffer is cut off, not overrun; the format must take at most two int
    // arguments.
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}   // namespace

CORVASlicing::SlicingToolOpener CORVASlicing::SetSlicingToolOpener(SlicingToolOpener opener)
{
    return std::exchange(SlicingToolSlot(), std::move(opener));
}

CORVASlicing::CORVASlicing() {}

CORVASlicing::~CORVASlicing() { DeleteSets(); }

void CORVASlicing::DeleteSets()
{
    for (std::vector<CORVAObject*>& set : sliceSets)
        for (CORVAObject* section : set)
            delete section;
    sliceSets.clear();
}

bool CORVASlicing::ComputeExtentAlongNormal(const std::vector<CORVAObject*>& objects, const float P[3],
                                            const float N[3], float& min, float& max) const
{
    min = 0.0f;
    max = 0.0f;
    float box[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool any = false;
    for (const CORVAObject* object : objects) {
        if (!object)
            continue;
        float b[6];
        object->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        for (int axis = 0; axis < 3; ++axis) {
            // The first object replaces the zeros instead of being merged with them; otherwise the
            // origin would always lie inside the box.
            box[2 * axis] = any ? std::min(box[2 * axis], b[2 * axis]) : b[2 * axis];
            box[2 * axis + 1] = any ? std::max(box[2 * axis + 1], b[2 * axis + 1]) : b[2 * axis + 1];
        }
        any = true;
    }
    if (!any)
        return false;
    // Signed distance is linear in position, so its extremes over a box lie at corners. Bits 0, 1
    // and 2 of the counter pick low or high x, y and z: corner 5 is high x, low y, high z. Corner
    // 0 seeds min and max, so the reference plane is not forced into the extent.
    for (int corner = 0; corner < 8; ++corner) {
        const float c[3] = {box[(corner & 1) ? 1 : 0], box[(corner & 2) ? 3 : 2], box[(corner & 4) ? 5 : 4]};
        float v[3];
        orvena::core::Sub3(c, P, v);
        const float d = orvena::core::Dot3(v, N);
        min = corner == 0 ? d : std::min(min, d);
        max = corner == 0 ? d : std::max(max, d);
    }
    return true;
}

bool CORVASlicing::GetSliceRange(const std::vector<CORVAObject*>& objects, const float P[3], const float N[3], float s,
                                 int32_t& count, int32_t& offset) const
{
    count = 0;
    offset = -1;
    if (!Finite3(P) || !Finite3(N) || !std::isfinite(s) || !(s > 0.0f))
        return false;
    float min = 0.0f, max = 0.0f;
    if (!ComputeExtentAlongNormal(objects, P, N, min, max) || !std::isfinite(min) || !std::isfinite(max))
        return false;
    // trunc towards zero, of the float quotients; the sum in double so that a
    // distance too fine for the extent is refused, not overflowed.
    const double lowOffset = std::trunc(static_cast<double>(-min / s));
    // With min -2.5, max 3.7 and s 1, lowOffset is 2 and slices is 3 + 2 + 1 = 6, for planes -2 to
    // 3. An extent wholly on the positive side, 2.5 to 5.5, gives lowOffset -2 and planes 2 to 5.
    const double slices = std::trunc(static_cast<double>(max / s)) + lowOffset + 1.0;
    // Written as a negated comparison so that NaN, which infinite quotients can produce, is
    // refused too. The offset has its own limit because a plane far from the objects gives a huge
    // offset with few slices; both limits keep the casts below within int32_t.
    if (!(slices >= 1.0) || slices > MaxSliceCount || std::fabs(lowOffset) > MaxSliceCount)
        return false;
    count = static_cast<int32_t>(slices);
    offset = static_cast<int32_t>(lowOffset);
    return true;
}

float CORVASlicing::GetDefaultSliceDistance(const std::vector<CORVAObject*>& objects, const CObjPlane& plane) const
{
    float P[3], N[3];
    plane.GetCenter(P[0], P[1], P[2]);
    plane.GetNormal(N[0], N[1], N[2]);
    float min = 0.0f, max = 0.0f;
    // A flat extent would give a distance of about zero, and GetSliceRange refuses zero.
    if (ComputeExtentAlongNormal(objects, P, N, min, max) && max - min > 1e-6f)
        return (max - min) / kDefaultSliceCount;
    return 0.1f;
}

void CORVASlicing::TrimEmptySlices(int32_t& offset, int32_t& count)
{
    size_t lead = 0;
    while (lead < sliceSets.size() && sliceSets[lead].empty())
        ++lead;
    size_t end = sliceSets.size();
    while (end > lead && sliceSets[end - 1].empty())
        --end;
    // The tail goes first because both indices count from the original start. With six sets, of
    // which 0, 1 and 5 are empty, and offset 2, lead is 2 and end is 5, leaving three sets and
    // offset 0. Only empty sets are erased, so no section loses its owner.
    sliceSets.erase(sliceSets.begin() + static_cast<std::ptrdiff_t>(end), sliceSets.end());
    sliceSets.erase(sliceSets.begin(), sliceSets.begin() + static_cast<std::ptrdiff_t>(lead));
    offset -= static_cast<int32_t>(lead);
    count = static_cast<int32_t>(sliceSets.size());
}

void CORVASlicing::SectionMeshAtPlane(CObjTriMesh& mesh, int32_t sourceIndex, const float P[3], const float N[3],
                                      std::vector<CORVAObject*>& output)
{
    std::vector<CObjPtCloud*> pieces;
    CORVAMeshFunc().IntersectWithPlane(mesh, P, N, pieces, false);
    output.reserve(output.size() + pieces.size());
    int number = 0;
    // Numbering restarts with each call, so the pieces of each mesh on each plane count from 1.
    for (CObjPtCloud* piece : pieces) {
        piece->SetStatus("Cross section " + std::to_string(++number));
        piece->SetDisplayMode(kPolylineDisplayMode);
        piece->SetMosaicIndex(mesh.GetMosaicIndex());
        piece->SetSourceIndex(sourceIndex);
        output.push_back(piece);
    }
}

void CORVASlicing::SectionCloudAtPlane(const CObjPtCloud& cloud, int32_t sourceIndex, const float P[3],
                                       const float N[3], float h, std::vector<CORVAObject*>& output)
{
    // The section is held here until the cut succeeds; on failure it is deleted and the list stays
    // unchanged.
    auto section = std::make_unique<CObjPtCloud>();
    if (!CORVAEditFunc().SectionCloudByPlane(cloud, *section, P, N, h))
        return;
    section->SetStatus("Cross section");
    section->SetMosaicIndex(cloud.GetMosaicIndex());
    section->SetSourceIndex(sourceIndex);
    output.push_back(section.release());
}

int CORVASlicing::SliceObjects(const std::vector<CORVAObject*>& objects, const float P[3], const float N[3], float s,
                               float f, int32_t& count, int32_t& offset)
{
    count = 0;
    offset = -1;
    // Checked before anything is touched, so existing sections survive a second call. A run whose
    // sets were all trimmed away leaves the slicer empty and open to another call.
    if (!sliceSets.empty())
        return SliceNotEmpty;
    int32_t total = 0, low = -1;
    if (!std::isfinite(f) || !GetSliceRange(objects, P, N, s, total, low))
        return SliceWrongParameters;

    orvena::platform::WaitCursor wait;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    sliceSets.assign(static_cast<size_t>(total), {});
    // Sections of planes outside the slice positions are not made.
    const CSliceArray::PlaneRange range{-low, total - low - 1};
    const int n = static_cast<int>(objects.size());
    CObjPtCloud scratchCloud;
    CObjTriMesh scratchMesh;
    CORVAEditFunc edit;
    for (int l = 0; l < n; ++l) {
        app->SetStatusText(Format("Preprocessing %d/%d ...", l + 1, n), 0);
        CORVAObject* object = objects[static_cast<size_t>(l)];
        if (!object)
            continue;
        const int kind = object->GetKind();
        // Kind and actual type must agree; otherwise both pointers are null and the object is
        // skipped.
        auto* cloud = kind == kindPtCloud ? dynamic_cast<CObjPtCloud*>(object) : nullptr;
        auto* mesh = kind == kindTriMesh ? dynamic_cast<CObjTriMesh*>(object) : nullptr;
        float h = 0.0f;
        if (cloud) {
            // A negative average marks one not computed yet.
            if (cloud->m_fAvgPointDistance < 0.0f)
                cloud->ComputeAveragePointDistance();
            // The same h serves the index and the later cut, so a slice holds the points its
            // section needs. Factor 2 with an average distance of 0.25 gives 0.5.
            h = f * cloud->m_fAvgPointDistance;
            sliceArray.BuildForCloud(*cloud, P, N, s, h, range);
        } else if (mesh) {
            sliceArray.BuildForMesh(*mesh, P, N, s, range);
        } else {
            continue;
        }
        if (sliceArray.IsEmpty())
            continue;
        // Slices follow each other without gaps, so slices[k] belongs to plane first + k; planes
        // without items stay in the list with count 0.
        const int32_t first = sliceArray.slices.front().plane;
        const int32_t last = sliceArray.slices.back().plane;
        const int64_t planes = static_cast<int64_t>(last) - first + 1;
        if (m_pMonitor) {
            char line[96];
            std::snprintf(line, sizeof line, "Object %d, %d slices: %d-%d\n", l, static_cast<int>(planes), first, last);
            m_pMonitor->Log(line);
        }
        for (int32_t g = first; g <= last; ++g) {
            const int64_t done = static_cast<int64_t>(g) - first;
            // Progress runs in thousandths of this object's planes: the third of six shows 333.
            // The product is formed in 64 bits.
            app->SetProgress(static_cast<int>(1000 * done / planes));
            const int k = static_cast<int>(done);
            if (sliceArray.slices[static_cast<size_t>(k)].count == 0)
                continue;
            // Computed afresh from the plane number, so rounding errors do not add up from plane
            // to plane. N must have unit length for s to be the true spacing.
            const float step = static_cast<float>(g) * s;
            const float point[3] = {P[0] + step * N[0], P[1] + step * N[1], P[2] + step * N[2]};
            // The reference stays valid because sliceSets is not resized until all objects are
            // done.
            std::vector<CORVAObject*>& set = sliceSets[static_cast<size_t>(static_cast<int64_t>(low) + g)];
            if (cloud) {
                sliceArray.GetSliceCloud(k, scratchCloud);
                // The section takes the colour of the cloud it comes from.
                scratchCloud.SetMosaicIndex(cloud->GetMosaicIndex());
                auto section = std::make_unique<CObjPtCloud>();
                if (edit.SectionCloudByPlane(scratchCloud, *section, point, N, h)) {
                    section->SetStatus("Cross section");
                    section->SetMosaicIndex(scratchCloud.GetMosaicIndex());
                    section->SetSourceIndex(l);
                    set.push_back(section.release());
                }
            } else {
                sliceArray.GetSliceMesh(k, scratchMesh);
                // SectionMeshAtPlane copies the colour from the mesh it is given, here the scratch
                // mesh, so it has to be set first.
                scratchMesh.SetMosaicIndex(mesh->GetMosaicIndex());
                SectionMeshAtPlane(scratchMesh, l, point, N, set);
            }
        }
        app->SetProgress(0);
    }
    // Trimming shifts the set indices, so it must wait until the last object has been sorted in.
    TrimEmptySlices(low, total);
    count = total;
    // A reference plane outside the remaining sets moves to the nearest one: low -3 gives 0. With
    // no sets, count - 1 makes this -1.
    offset = std::min(std::max(low, 0), count - 1);
    app->SetStatusText("Ready", 0);
    return SliceOk;
}

void CORVASlicing::OpenSliceAtPlane(const std::vector<CORVAObject*>& objects, const CObjPlane& plane)
{
    // Stays true for an empty list and for objects of other kinds; a single cloud is enough to
    // clear it.
    bool onlyMeshes = true;
    for (const CORVAObject* object : objects)
        if (object && object->GetKind() == kindPtCloud)
            onlyMeshes = false;
    SlicingToolRequest request;
    plane.GetCenter(request.point[0], request.point[1], request.point[2]);
    plane.GetNormal(request.normal[0], request.normal[1], request.normal[2]);

    CAnaSliceObjParamDlg dlg;
    dlg.m_fSliceDistance = GetDefaultSliceDistance(objects, plane);
    dlg.m_fNeighborhood = 1.0f;
    dlg.m_bOnlyMeshes = onlyMeshes;
    if (!dlg.DoModal())
        return;
    // Copies the pointers, not the objects, so the objects must outlive the tool's use of the
    // request.
    request.objects = objects;
    request.onlyMeshes = onlyMeshes;
    request.sliceDistance = dlg.m_fSliceDistance;
    request.factor = dlg.m_fNeighborhood;
    const SlicingToolOpener& opener = SlicingToolSlot();
    // Calling an empty std::function would throw, so a missing tool is reported instead.
    if (!opener) {
        orvena::hooks::ReportNotInstalled("Slicing tool");
        return;
    }
    opener(request);
}
