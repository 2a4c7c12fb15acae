/*
 * Splits point clouds by nearest mesh patch. The patches are merged into one mesh whose triangle
 * tags name the patch, and a grid over that mesh finds the nearest triangle for each cloud point.
 * The tag selects the segment that receives the point, and a segment with points becomes a new
 * object in the document under its patch. The order of the patch list ties ids, tags and segments
 * together, so it must stay the same throughout.
 */
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CORVAMeshTri.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"

void CORVAMeshFunc::SegmentationUsingPatchesCommand(const std::vector<CORVAObject*>& patches,
                                                    const std::vector<CORVAObject*>& clouds)
{
    orvena::platform::SingleParamRequest request{"Segmentation Using Patches", "Search radius:", "* avg. Pointdistance",
                                                 1.5f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const float factor = request.value;
    const bool keep = request.keepOldData != 0;
    CORVADoc* doc = m_pDoc;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (doc)
        doc->BeginUndoStep("Segmentation");
    app->SetStatusText("Preparing patches...", 0);
    ScopedStopwatch total(m_pMonitor, "\nSegmentation");
    ScopedStopwatch preparation(m_pMonitor, "Preparing patches");

    // Patch k keeps place k in the merged mesh's triangle tags; an entry that
    // is no mesh merges as an empty one.
    std::vector<int> ids;
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* patch : patches) {
        // The ids are kept because the insertion below looks the patch up again by id.
        ids.push_back(patch ? patch->GetId() : -1);
        meshes.push_back(dynamic_cast<CObjTriMesh*>(patch));
    }
    CObjTriMesh merged;
    MergeMeshes(meshes, merged);
    merged.ComputeAverageEdgeLength();
    // The grid is laid over the local merged mesh, so that mesh has to live until the last cloud
    // is done.
    const CORVAMeshGrid* grid = merged.BuildMeshGrid(3.0f * merged.GetAverageEdgeLength());
    preparation.Stop();
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d Patches contain %d triangles\n\n", static_cast<int>(patches.size()),
                              static_cast<int>(merged.m_vTriangles.size()));
    app->SetStatusText("Segmentation...", 0);

    for (CORVAObject* object : clouds) {
        auto* cloud = dynamic_cast<CObjPointCloud*>(object);
        if (!cloud)
            continue;
        std::vector<std::unique_ptr<CObjPointCloud>> segments;
        // One segment per patch, even for a null or non-mesh entry, so that a triangle tag can be
        // used directly as an index.
        for (size_t k = 0; k < patches.size(); ++k)
            segments.push_back(std::make_unique<CObjPointCloud>(0, static_cast<uint8_t>(1)));
        // The radius follows each cloud's own density: a factor of 1.5 and an average distance of
        // 2 give a radius of 3.
        const float radius = cloud->GetAveragePointDistance() * factor;
        const int n = cloud->GetNumPoints();
        for (int j = 0; j < n; ++j) {
            // The answer to Escape is not used: the segmentation always runs through.
            app->SetProgress(static_cast<int>(1000 * static_cast<int64_t>(j) / n));
            const CORVAPoint* point = cloud->GetPoint(j);
            if (!point || !grid)
                continue;
            const float position[3] = {point->x, point->y, point->z};
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* tri = grid->FindNearestTriangle(position, radius, s, t, distance, location, false);
            // A point with no patch triangle within the radius enters no segment.
            if (tri && tri->tag >= 0 && static_cast<size_t>(tri->tag) < segments.size())
                segments[static_cast<size_t>(tri->tag)]->AddNewPoint(position[0], position[1], position[2]);
        }
        app->SetProgress(0);
        for (size_t k = 0; k < segments.size(); ++k) {
            // Unfilled segments stay with their unique_ptr and are deleted at the end of this
            // cloud's round.
            if (segments[k]->GetNumPoints() == 0 || !doc)
                continue;
            // After release the vector no longer deletes the segment, which now belongs to the
            // document's object tree.
            CObjPointCloud* segment = segments[k].release();
            doc->AddObject(doc->m_Objects.FindById(ids[k]), segment, 1);
            segment->SetStatus("Splitted");
            segment->ComputeBoundingBox();
        }
        if (m_pMonitor)
            m_pMonitor->LogFormat("%s (%d points) divided into %d segments\n", cloud->GetName().c_str(), n,
                                  static_cast<int>(patches.size()));
        if (!keep && doc)
            orvena::document::TakeOutIntoUndo(*doc, cloud);
    }
    total.Stop();
    app->SetStatusText("Ready", 0);
}
