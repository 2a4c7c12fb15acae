// The edit commands on the selection that derive new clouds: cross sections,
// thinning, merging and the three samplings.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CEditIsectDlg.h"
#include "pointcloud/CORVAEditFunc.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/CThinObjDlg.h"

using orvena::document::ActiveViewOf;
using orvena::document::ObjectCommand;
using orvena::document::ScopedViewWaitCursor;

namespace {

// Display mode of the polylines a mesh section adds.
constexpr int kPolylineDisplayMode = 5;

// A dialog's number as a point count: the whole part, held to
// +-CopyAllSampleSize (from where every count means the same), NaN as 0.
int CountOf(float value)
{
    if (!(value == value))
        return 0;
    const float limit = static_cast<float>(CORVAEditFunc::CopyAllSampleSize);
    if (value >= limit)
        return CORVAEditFunc::CopyAllSampleSize;
    if (value <= -limit)
        return -CORVAEditFunc::CopyAllSampleSize;
    return static_cast<int>(value);
}

// The average point distance of a record cloud, computed when not cached.
float AverageDistanceOf(CObjPtCloud& cloud)
{
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    return cloud.m_fAvgPointDistance;
}

bool IsCloudKind(const CORVAObject* object)
{
    return object && (object->GetKind() == kindPtCloud || object->GetKind() == kindPointCloud);
}

// The point count of the single selected object when it is a cloud of a
// listed kind, else `fallback`.
float SingleCloudCount(const std::vector<CORVAObject*>& objects, bool indexedToo, float fallback)
{
    if (objects.size() != 1 || !objects[0])
        return fallback;
    if (const auto* cloud = dynamic_cast<const CObjPtCloud*>(objects[0]))
        return static_cast<float>(cloud->GetNumPoints());
    if (const auto* cloud = dynamic_cast<const CObjPointCloud*>(objects[0]); cloud && indexedToo)
        return static_cast<float>(cloud->GetNumPoints());
    return fallback;
}

// Runs a sampling-like command on the objects `accepts` takes.
template <class Algorithm>
void RunEditCommand(const CORVABase& owner, const ObjectCommand& command, const std::vector<CORVAObject*>& objects,
                    const orvena::document::ObjectFilter& accepts, Algorithm&& algorithm)
{
    ScopedViewWaitCursor viewWait(ActiveViewOf(owner));
    orvena::document::RunObjectCommand(owner, command, objects, accepts, std::forward<Algorithm>(algorithm));
}

}   // namespace

void CORVAEditFunc::OnCrossSection(const std::vector<CORVAObject*>& objects, const std::vector<CORVAObject*>& planes)
{
    CORVADoc* doc = m_pDoc;
    if (!doc)
        return;
    bool cloudSelected = false;
    for (const CORVAObject* object : objects)
        cloudSelected = cloudSelected || IsCloudKind(object);
    float factor = 0.0f;
    int keep = 0;
    if (cloudSelected) {
        CEditIsectDlg dlg;
        dlg.m_fNeighborhood = 1.0f;
        dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
        if (!dlg.DoModal())
            return;
        factor = dlg.m_fNeighborhood;
        keep = dlg.m_nKeepOldData;
    } else {
        orvena::platform::KeepOldDataRequest request;
        request.title = "Cross Section";
        request.keepOldData = 1;
        if (!orvena::platform::AskKeepOldData(request))
            return;
        keep = request.keepOldData;
    }

    doc->BeginUndoStep("Cross Section");
    {
        orvena::platform::WaitCursor wait;
        ScopedViewWaitCursor viewWait(ActiveViewOf(*this));
        for (CORVAObject* object : objects) {
            if (!object)
                continue;
            const int kind = object->GetKind();
            // The cached spacing is the same for every plane.
            float halfWidth = 0.0f;
            if (kind == kindPtCloud)
                halfWidth = factor * AverageDistanceOf(static_cast<CObjPtCloud&>(*object));
            else if (kind == kindPointCloud)
                halfWidth = factor * static_cast<CObjPointCloud&>(*object).GetAveragePointDistance();
            for (CORVAObject* planeObject : planes) {
                const auto* plane = dynamic_cast<const CObjPlane*>(planeObject);
                if (!plane)
                    continue;
                float P[3], N[3];
                plane->GetCenter(P[0], P[1], P[2]);
                plane->GetNormal(N[0], N[1], N[2]);
                if (kind == kindTriMesh) {
                    std::vector<CObjPtCloud*> curves;
                    CORVAMeshFunc().IntersectWithPlane(static_cast<CObjTriMesh&>(*object), P, N, curves, false);
                    int number = 0;
                    for (CObjPtCloud* curve : curves) {
                        doc->AddObject(object, curve, 1);
                        curve->SetStatus("Cross section " + std::to_string(++number));
                        curve->SetDisplayMode(kPolylineDisplayMode);
                        curve->SetMosaicIndex(curve->GetId());
                    }
                    continue;
                }
                std::unique_ptr<CORVAObject> result;
                int success = 0;
                if (kind == kindPtCloud) {
                    auto cloud = std::make_unique<CObjPtCloud>();
                    success = SectionCloudByPlane(static_cast<CObjPtCloud&>(*object), *cloud, P, N, halfWidth);
                    result = std::move(cloud);
                } else if (kind == kindTriangCloud) {
                    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
                    success = SectionTriangCloudByPlane(static_cast<CObjTriangCloud&>(*object), *cloud, P, N);
                    result = std::move(cloud);
                } else if (kind == kindPointCloud) {
                    auto cloud = std::make_unique<CObjPointCloud>(0, 1);
                    success = SectionIndexedCloudByPlane(static_cast<CObjPointCloud&>(*object), *cloud, P, N,
                                                         halfWidth);
                    result = std::move(cloud);
                }
                if (!result || !success)
                    continue;
                CORVAObject* added = result.release();
                doc->AddObject(object, added, 1);
                added->SetStatus("Intersection");
            }
        }
        if (!keep)
            for (CORVAObject* object : objects)
                orvena::document::TakeOutIntoUndo(*doc, object);
    }
    doc->UpdateAllViews(1);
}

void CORVAEditFunc::OnThin(const std::vector<CORVAObject*>& objects)
{
    CThinObjDlg dlg;
    dlg.m_nThinFactor = 3;
    dlg.m_nKeepOldData = orvena::document::KeepOldDataPreset(*this);
    if (!dlg.DoModal())
        return;
    const int step = dlg.m_nThinFactor;
    const ObjectCommand command{.undoLabel = "Thin",
                                .showsStatus = false,
                                .resultStatus = "Thinned",
                                .keepOldData = dlg.m_nKeepOldData != 0,
                                .copiesDisplayMode = true};
    // Objects of other kinds are passed over.
    RunEditCommand(
        *this, command, objects, [](const CORVAObject& o) { return o.GetKind() == kindPointCloud; },
        [this, step](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            auto result = std::make_unique<CObjPointCloud>(0, 1);
            ThinPointCloud(static_cast<CObjPointCloud&>(source), *result, step);
            return result;
        });
}

void CORVAEditFunc::OnMergeClouds(const std::vector<CORVAObject*>& objects)
{
    CORVADoc* doc = m_pDoc;
    CORVAObject* first = nullptr;
    for (CORVAObject* object : objects)
        if (object && !first)
            first = object;
    if (!doc || !first)
        return;
    const int kind = first->GetKind();
    for (const CORVAObject* object : objects)
        if (object && object->GetKind() != kind) {
            orvena::platform::Ui().Message("Incompatible types");
            return;
        }
    orvena::platform::KeepOldDataRequest request;
    request.title = "Merge Clouds";
    if (!orvena::document::AskEditParameters(*this, request))
        return;

    doc->BeginUndoStep("Merge");
    std::unique_ptr<CORVAObject> result;
    {
        orvena::platform::WaitCursor wait;
        ScopedViewWaitCursor viewWait(ActiveViewOf(*this));
        if (kind == kindPointCloud) {
            std::vector<CObjPointCloud*> clouds;
            for (CORVAObject* object : objects)
                if (object)
                    clouds.push_back(static_cast<CObjPointCloud*>(object));
            auto merged = std::make_unique<CObjPointCloud>(0, 1);
            MergeIndexedClouds(*merged, clouds);
            result = std::move(merged);
        } else if (kind == kindPtCloud) {
            std::vector<CObjPtCloud*> clouds;
            for (CORVAObject* object : objects)
                if (object)
                    clouds.push_back(static_cast<CObjPtCloud*>(object));
            auto merged = std::make_unique<CObjPtCloud>();
            MergeClouds(clouds, *merged);
            result = std::move(merged);
        }
    }
    if (!result) {
        orvena::platform::Ui().Message("Error in Merge Object " + first->GetName());
        doc->UpdateAllViews(1);
        return;
    }
    CORVAObject* added = result.release();
    doc->AddObject(first, added, 1);
    added->SetStatus("Merged");
    added->SetDisplayMode(first->GetDisplayMode());
    if (!request.keepOldData)
        for (CORVAObject* object : objects)
            orvena::document::TakeOutIntoUndo(*doc, object);
    doc->UpdateAllViews(1);
}

void CORVAEditFunc::OnGridSampling(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Grid Sampling", "Gridbox size:", "* average Pointdistance", 3.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float factor = request.value;
    const ObjectCommand command{.undoLabel = "Grid Sampling",
                                .showsStatus = false,
                                .resultStatus = "Grid Sampled",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    RunEditCommand(
        *this, command, objects, [](const CORVAObject& o) { return IsCloudKind(&o); },
        [this, factor](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            if (source.GetKind() == kindPointCloud) {
                auto& cloud = static_cast<CObjPointCloud&>(source);
                auto result = std::make_unique<CObjPointCloud>(0, 1);
                SampleIndexedCloudByGrid(cloud, *result, factor * cloud.GetAveragePointDistance());
                cloud.DeleteGrids();
                return result;
            }
            auto& cloud = static_cast<CObjPtCloud&>(source);
            auto result = std::make_unique<CObjPtCloud>();
            if (CORVAPtCloudFunc().SampleByGrid(cloud, factor * AverageDistanceOf(cloud), *result) != 0)
                return nullptr;
            return result;
        });
}

void CORVAEditFunc::OnSamplePolyline(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Sample Polyline", "Number of points:", "           ",
                                                 SingleCloudCount(objects, false, 100.0f)};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const int count = CountOf(request.value);
    const ObjectCommand command{.undoLabel = "Sampling",
                                .showsStatus = false,
                                .resultStatus = "Sampled",
                                .keepOldData = request.keepOldData != 0,
                                .copiesDisplayMode = true};
    RunEditCommand(
        *this, command, objects, [](const CORVAObject& o) { return o.GetKind() == kindPtCloud; },
        [count](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            auto& polyline = static_cast<CObjPtCloud&>(source);
            auto result = std::make_unique<CObjPtCloud>();
            if (polyline.m_cDrawFlags & CObjPtCloud::drawClosed)
                CORVAPtCloudFunc().ResampleClosedPolylineByCount(polyline, *result, count);
            else
                CORVAPtCloudFunc().ResampleOpenPolylineByCount(polyline, *result, count, true);
            return result;
        });
}

void CORVAEditFunc::OnRandomSampling(const std::vector<CORVAObject*>& objects)
{
    orvena::platform::SingleParamRequest request{"Random Sampling", "Size of Sample:", "Points",
                                                 SingleCloudCount(objects, true, 10000.0f)};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const int size = CountOf(request.value);
    const ObjectCommand command{.undoLabel = "Random Sampling",
                                .showsStatus = false,
                                .resultStatus = "Random Sampled",
                                .keepOldData = request.keepOldData != 0};
    RunEditCommand(
        *this, command, objects,
        [](const CORVAObject& o) {
            return o.GetKind() == kindPtCloud || o.GetKind() == kindTriMesh || o.GetKind() == kindPointCloud;
        },
        [this, size](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
            if (source.GetKind() == kindPointCloud) {
                auto result = std::make_unique<CObjPointCloud>(0, 1);
                SampleIndexedCloudRandomly(static_cast<CObjPointCloud&>(source), *result, size, false);
                return result;
            }
            auto result = std::make_unique<CObjPtCloud>();
            if (source.GetKind() == kindTriMesh)
                SampleMeshPointsRandomly(static_cast<CObjTriMesh&>(source), *result, size);
            else
                SampleCloudRandomly(static_cast<CObjPtCloud&>(source), *result, size);
            return result;
        });
}
