// The insertion-direction command: inner surfaces, their borders and one
// direction line per surface for every selected mesh.

#include <cstdio>
#include <memory>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "restorations/cast/CVXCAM_Main.h"
#include "tray/core/CORVAUndercuts.h"

namespace {

constexpr const char* CommandLabel = "Insertion Directions";
constexpr const char* FailureText = "Error finding insertion directions!";
constexpr uint32_t SurfaceColour = 255;
constexpr uint32_t BorderColour = 0xFFFF;
constexpr uint32_t LineColour = 0x80FF80;
constexpr uint8_t ClosedPolylineFlags = 4 | 2;
constexpr int PolylineMode = 5;
constexpr float BorderPointSize = 2.0f;
constexpr float LineWidth = 3.0f;
constexpr float DirectionSpacing = 0.5f;
constexpr int DirectionMode = 1;

void SetStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Gives the triangles the surface took back to the region growing.
void Release(CObjTriMesh& mesh, const CObjTriMesh& surface)
{
    // A surface triangle's tag is read as the index of the mesh triangle it came from; tags
    // outside the mesh are skipped. The mesh triangle goes back to -1, the value every triangle
    // has before the first ring is grown, so a later ring finds it as if it had never been taken.
    for (const CORVAMeshTri& t : surface.m_vTriangles)
        if (t.tag >= 0 && t.tag < mesh.GetNumTriangles())
            mesh.m_vTriangles[static_cast<size_t>(t.tag)].tag = -1;
}

}   // namespace

int CVXCAM_Main::FindInsertionDirections(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& surfaces,
                                         std::vector<CObjPtCloud*>& borders, int combine,
                                         std::vector<float>& directions, float* centre)
{
    if (mesh.GetNumTriangles() == 0)
        return -1;
    mesh.EnsureMeshEdges();
    mesh.ComputeBoundingBox();
    mesh.BuildMeshGrid(mesh.GetAverageEdgeLength());

    std::vector<CObjPtCloud*> rings;
    FindRings(mesh, rings);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d potential rings found\n", static_cast<int>(rings.size()));
    // The border rings go into the same vector, so the count before the call is subtracted for the
    // log: 3 rings from curves and 5 in total are reported as 2 border rings.
    const size_t fromCurves = rings.size();
    FindBorderRings(mesh, rings);
    if (m_pMonitor)
        m_pMonitor->LogFormat("%d potential border rings found\n", static_cast<int>(rings.size() - fromCurves));
    // From here the rings are owned, so every return below frees them. The raw pointers in rings
    // must not be deleted as well.
    std::vector<std::unique_ptr<CObjPtCloud>> owned(rings.begin(), rings.end());
    if (owned.empty())
        return -1;

    // The tags can be reset only now, because the ring detection overwrites them. From here on a
    // triangle tag of -1 means not taken by a surface, and a point tag of 1 means on a ring.
    for (CORVAMeshTri& t : mesh.m_vTriangles)
        t.tag = -1;
    for (CORVAPt& p : mesh.m_vPoints)
        p.tag = 0;
    // A ring point's tag is the index of its mesh vertex. The vertices of all rings are marked
    // before the first surface is grown, so each growth runs with every ring's marks in place and
    // not just its own.
    for (const auto& ring : owned)
        for (const CORVAPt& p : ring->m_vPoints)
            if (p.tag >= 0 && p.tag < mesh.GetNumPoints())
                mesh.m_vPoints[static_cast<size_t>(p.tag)].tag = 1;

    CORVAUndercuts undercuts;
    // A ring that fails any step is dropped alone: its triangles are released and the next ring is
    // tried. A surface that is kept is not released, so the order of the rings can matter where
    // two of them enclose the same triangles.
    for (const auto& ring : owned) {
        auto surface = std::make_unique<CObjTriMesh>();
        if (GrowInnerSurface(mesh, *ring, *surface) != 0) {
            Release(mesh, *surface);
            continue;
        }
        auto border = std::make_unique<CObjPtCloud>();
        CORVAMeshFunc func;
        if (func.GetLongestMeshBoundary(*surface, *border) != 0) {
            Release(mesh, *surface);
            continue;
        }
        float direction[3];
        if (undercuts.FindOptimalDirection(*surface, DirectionSpacing, DirectionMode, direction) != 0) {
            Release(mesh, *surface);
            continue;
        }
        border->ComputeBoundingBox();
        // The lists are filled only after the last step that can fail, which keeps them parallel:
        // surface i goes with border i and with the floats 3i to 3i + 2 of directions.
        borders.push_back(border.release());
        surfaces.push_back(surface.release());
        directions.insert(directions.end(), direction, direction + 3);
    }
    owned.clear();
    // Without combine the result is 0 even when every ring was dropped, so callers must also check
    // whether surfaces is empty. The centre is left untouched on this path.
    if (!combine)
        return 0;
    if (surfaces.empty())
        return -1;
    CObjTriMesh combined;
    // The combined direction is appended after those of the single surfaces: 4 surfaces give 15
    // floats, with the common direction at indices 12 to 14.
    for (CObjTriMesh* s : surfaces)
        combined.AppendMesh(*s);
    combined.ComputeBoundingBox();
    float direction[3];
    if (undercuts.FindOptimalDirection(combined, DirectionSpacing, DirectionMode, direction) != 0) {
        // Failure here discards the single results too. The lists are deleted whole, including
        // anything they held before the call, so they should be passed in empty.
        for (CObjTriMesh* s : surfaces)
            delete s;
        for (CObjPtCloud* b : borders)
            delete b;
        surfaces.clear();
        borders.clear();
        directions.clear();
        return -1;
    }
    directions.insert(directions.end(), direction, direction + 3);
    combined.ComputeCenter();
    if (centre)
        for (int k = 0; k < 3; ++k)
            centre[k] = combined.m_fCenter[k];
    return 0;
}

void CVXCAM_Main::DetectInsertionDirections(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{.title = CommandLabel, .keepOldData = 1};
    // Declining the dialog returns before the undo step is opened, so the document stays
    // unchanged.
    if (!orvena::platform::AskKeepOldData(request))
        return;
    // One step is opened ahead of the loop and serves all selected meshes.
    if (m_pDoc)
        m_pDoc->m_Undo.BeginStep(CommandLabel);
    orvena::platform::WaitCursor wait;
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    SetStatus(m_pApp, "Detecting...");
    for (CORVAObject* object : selection) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!mesh)
            continue;
        std::vector<CObjTriMesh*> surfaces;
        std::vector<CObjPtCloud*> borders;
        std::vector<float> directions;
        float centre[3] = {0.0f, 0.0f, 0.0f};
        // With combine at 0 the centre is not filled; the lines below take each surface's own
        // centre instead.
        const int result = FindInsertionDirections(*mesh, surfaces, borders, 0, directions, centre);
        // A failed mesh shows its message and the loop goes on with the next one.
        if (result != 0 || surfaces.empty()) {
            for (CObjTriMesh* s : surfaces)
                delete s;
            for (CObjPtCloud* b : borders)
                delete b;
            orvena::platform::Ui().Message(FailureText);
            continue;
        }
        // Without a document nothing takes the results over, so they are freed here.
        if (!m_pDoc) {
            for (CObjTriMesh* s : surfaces)
                delete s;
            for (CObjPtCloud* b : borders)
                delete b;
            continue;
        }
        char name[64];
        for (size_t i = 0; i < surfaces.size(); ++i) {
            CObjTriMesh* s = surfaces[i];
            // Once added, the objects are no longer deleted by this function.
            m_pDoc->AddObject(mesh, s, 1);
            std::snprintf(name, sizeof name, "Inner Surface %d", static_cast<int>(i + 1));
            s->SetStatus(name);
            s->SetDisplayMode(mesh->GetDisplayMode());
            s->SetColor(SurfaceColour);
            s->SetMosaicIndex(static_cast<int>(i));
        }
        for (size_t i = 0; i < borders.size(); ++i) {
            CObjPtCloud* b = borders[i];
            m_pDoc->AddObject(mesh, b, 1);
            std::snprintf(name, sizeof name, "Inner Border %d", static_cast<int>(i + 1));
            b->SetStatus(name);
            b->SetColor(BorderColour);
            // The flags are added to those already set, so the other drawing bits survive.
            b->m_cDrawFlags = static_cast<uint8_t>(b->m_cDrawFlags | ClosedPolylineFlags);
            b->SetDisplayMode(PolylineMode);
            b->SetPointSize(BorderPointSize);
            b->SetMosaicIndex(static_cast<int>(i));
        }
        for (size_t i = 0; i < surfaces.size(); ++i) {
            // Surface i needs 3(i + 1) floats, for example 6 for the second one; the check keeps
            // the pointer below inside the vector.
            if (directions.size() < 3 * (i + 1))
                break;
            const float* d = &directions[3 * i];
            // The centre must be computed before m_fCenter is read.
            surfaces[i]->ComputeCenter();
            const float* c = surfaces[i]->m_fCenter;
            auto* line = new CObjLine(0);
            // The line runs through the surface's centre: for centre (1, 2, 3) and direction (0,
            // 0, 1) it goes from (1, 2, -7) to (1, 2, 13).
            line->SetStartPoint(c[0] - DirectionLineHalfLength * d[0], c[1] - DirectionLineHalfLength * d[1],
                                c[2] - DirectionLineHalfLength * d[2]);
            line->SetEndPoint(c[0] + DirectionLineHalfLength * d[0], c[1] + DirectionLineHalfLength * d[1],
                              c[2] + DirectionLineHalfLength * d[2]);
            line->ComputeBoundingBox();
            m_pDoc->AddObject(mesh, line, 1);
            std::snprintf(name, sizeof name, "Insertion Direction %d", static_cast<int>(i + 1));
            line->SetStatus(name);
            line->SetColor(LineColour);
            // Lines draw with the point size as their width.
            line->SetPointSize(LineWidth);
        }
        // The mesh is taken out last, because it is passed to every AddObject call above and
        // supplies the surfaces' display mode.
        if (request.keepOldData != 1)
            orvena::document::TakeOutIntoUndo(*m_pDoc, mesh);
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, CommandLabel);
    SetStatus(m_pApp, "Ready");
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}
