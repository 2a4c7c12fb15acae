// The milled stock: the tool volume subtracted from the stock with retries,
// the classification of the tool parts by their cut edges, the two commands
// and the debugging aids.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "cam/CORVACAMMilling.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "volume/booleans/CORVABoole.h"

namespace {

constexpr const char* kCaption = "CAM Simulation";
constexpr const char* kFailed = "Simulation failed!";

// The first end goes into the upper 32 bits and the second into the lower, so an edge and its
// reverse get different keys: (1, 2) gives 0x0000000100000002 and (2, 1) gives 0x0000000200000001.
// The casts through uint32_t keep a negative index from spreading its sign bits over the other
// half.
uint64_t EdgeKey(int32_t a, int32_t b)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

// May return null when there is neither an own nor a current application, which SetStatus
// tolerates.
CORVAApp* AppOf(const CORVABase& base) { return base.m_pApp ? base.m_pApp : CORVAApp::GetCurrent(); }

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// The start of both commands once their dialog was answered: the undo step
// and the working text.
CORVAApp* BeginSimulation(const CORVABase& owner)
{
    // The document pointer is used unchecked here, so both commands test m_pDoc before they get
    // this far.
    CORVAApp* app = AppOf(owner);
    owner.m_pDoc->BeginUndoStep(kCaption);
    SetStatus(app, "Simulating...");
    return app;
}

}   // namespace

// An attempt counts only if the difference was computed and CheckResult accepts the outcome as
// well. After a failed unshifted attempt up to six shifted ones follow, and the first accepted one
// ends the search.
int CORVACAMMilling::SubtractToolVolume(CObjTriMesh& stock, CObjTriMesh& toolVolume, CObjTriMesh& result)
{
    if (Difference(stock, toolVolume, result) == 0 && CheckResult() == 0)
        return 0;
    CObjTriMesh shifted;
    for (const auto& shift : RetryShifts) {
        // Each shift starts from the original tool volume, so the offsets do not add up and the
        // cut is displaced by less than 0.0002 mm per axis.
        CORVABoole::MakeShiftedCopy(toolVolume, shift, shifted);
        if (Difference(stock, shifted, result) == 0 && CheckResult() == 0)
            return 0;
    }
    return -1;
}

int CORVACAMMilling::Difference(CObjTriMesh& stock, CObjTriMesh& tool, CObjTriMesh& result)
{
    ScopedStopwatch watch(m_pMonitor, "Difference");
    SetInputMeshes(stock, tool, result);
    // Both flags belong to one attempt and must not carry over from the previous one when
    // SubtractToolVolume retries.
    m_bContained = 0;
    m_bDisjoint = 0;
    // The order is fixed: the split needs the intersection, and ClassifyToolParts needs the split
    // parts together with the outside flags of the stock parts. The first failure ends the
    // attempt.
    if (ComputeIntersection() != 0 || SplitAndClassify(1) != 0 || ClassifyToolParts() != 0) {
        watch.Cancel();
        return -1;
    }
    std::vector<CObjTriMesh*> selected;
    std::vector<bool> flips;
    // The boundary of stock minus tool consists of the stock's surface outside the tool and the
    // tool's surface inside the stock. Entry n of flips belongs to entry n of selected, and the
    // pointers stay valid only while the two part vectors are not resized.
    for (CObjTriMesh& part : m_vPartsA)
        if (GetOutsideFlag(part) == 1) {
            selected.push_back(&part);
            flips.push_back(false);
        }
    for (CObjTriMesh& part : m_vPartsB)
        if (GetOutsideFlag(part) == 0) {
            selected.push_back(&part);
            // Tool triangles face out of the tool. In the milled stock the same surface has to
            // face into the hollow the tool left, so its parts are turned round.
            flips.push_back(true);
        }
    ReshiftNearCurves(selected, flips);
    result.ComputeBoundingBox();
    result.EnsureMeshEdges();
    result.UpdateNormals(false);
    return 0;
}

// Decides for each tool part whether it lies inside the stock by comparing the direction of one
// cut edge with the outer stock parts. In a consistently oriented mesh two neighbours run through
// their common edge in opposite directions. An inner tool part is flipped later, so before the
// flip it must run the same way as the stock: with 7->8 in both, the flipped part has 8->7 and
// fits.
int CORVACAMMilling::ClassifyToolParts()
{
    // Directed edges of the outer stock parts by the source tags of their ends.
    std::unordered_map<uint64_t, int32_t> stockEdges;
    for (size_t s = 0; s < m_vPartsA.size(); ++s) {
        const CObjTriMesh& part = m_vPartsA[s];
        if (GetOutsideFlag(part) != 1)
            continue;
        for (const CORVAMeshTri& t : part.m_vTriangles)
            for (int k = 0; k < 3; ++k) {
                const int32_t e = part.m_vPoints[static_cast<size_t>(t.Corner(k))].tag;
                const int32_t d = part.m_vPoints[static_cast<size_t>(t.Corner((k + 1) % 3))].tag;
                // Points with a negative tag cannot be matched between the meshes and are left
                // out. If two stock parts hold the same directed edge, the first one stays, which
                // affects only the part number in the log.
                if (e >= 0 && d >= 0)
                    stockEdges.emplace(EdgeKey(e, d), static_cast<int32_t>(s));
            }
    }
    for (size_t n = 0; n < m_vPartsB.size(); ++n) {
        CObjTriMesh& part = m_vPartsB[n];
        // A part that makes the function fail keeps -1, so it is neither inner nor outer.
        SetOutsideFlag(part, -1);
        // These keys use the part's own point indices, not the tags. An edge whose reverse is
        // missing has a triangle on one side only and therefore lies on the part's border.
        std::unordered_map<uint64_t, char> own;
        for (const CORVAMeshTri& t : part.m_vTriangles)
            for (int k = 0; k < 3; ++k)
                own.emplace(EdgeKey(t.Corner(k), t.Corner((k + 1) % 3)), 1);
        int32_t e = -1, d = -1;
        for (const CORVAMeshTri& t : part.m_vTriangles) {
            // The search ends at the first border edge whose start has a tag; a border edge with
            // an untagged start is passed over.
            for (int k = 0; k < 3 && e < 0; ++k) {
                const int32_t a = t.Corner(k), b = t.Corner((k + 1) % 3);
                if (own.count(EdgeKey(b, a)) == 0) {
                    e = part.m_vPoints[static_cast<size_t>(a)].tag;
                    d = part.m_vPoints[static_cast<size_t>(b)].tag;
                }
            }
            if (e >= 0)
                break;
        }
        // Reached by a closed part without any border edge, or when the end of the chosen edge has
        // no tag; the whole attempt then fails.
        if (e < 0 || d < 0)
            return -1;
        const auto same = stockEdges.find(EdgeKey(e, d));
        const auto opposite = stockEdges.find(EdgeKey(d, e));
        if (same != stockEdges.end()) {
            SetOutsideFlag(part, 0);
            m_pMonitor->LogFormat("Part2-%d (inner) connected to part 1-%d (outer)\n", static_cast<int>(n),
                                  same->second);
        } else if (opposite != stockEdges.end()) {
            SetOutsideFlag(part, 1);
            m_pMonitor->LogFormat("Part2-%d (outer) connected to part 1-%d (outer)\n", static_cast<int>(n),
                                  opposite->second);
        } else {
            m_pMonitor->LogFormat("Part2-%d not connected to any outer parts 1!\n", static_cast<int>(n));
            return -1;
        }
    }
    return 0;
}

// The callers release their pointers before this call, so the two new meshes belong to the
// document from here on. Both are inserted relative to the stock, which is why the stock can be
// taken out only at the end.
void CORVACAMMilling::AddResults(CObjTriMesh& stock, CObjTriMesh* result, CObjTriMesh* toolVolume, bool keepOld)
{
    m_pDoc->AddObject(&stock, toolVolume, 1);
    toolVolume->SetName("Tool volume");
    toolVolume->SetStatus("Calculated");
    toolVolume->SetVisible(0);
    m_pDoc->AddObject(&stock, result, 1);
    result->SetStatus("Simulated");
    if (!keepOld)
        orvena::document::TakeOutIntoUndo(*m_pDoc, &stock);
}

void CORVACAMMilling::SimulateToolMeshCommand(CObjTriMesh* stock, CObjTriMesh* toolMesh, CObjPtCloud* path)
{
    if (!m_pDoc || !stock || !toolMesh || !path)
        return;
    orvena::platform::KeepOldDataRequest request{kCaption, 0};
    // The question comes before the undo step, so a cancelled dialog leaves the document and its
    // undo list alone.
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVAApp* app = BeginSimulation(*this);
    orvena::platform::WaitCursor wait;
    // Without a view the +Z axis serves as viewing direction.
    float eye[3] = {0.0f, 0.0f, 1.0f};
    if (m_pView)
        m_pView->GetViewDirection(eye);
    // SimulateToolMesh turns the negated direction to +Z, so with this sign the eye direction
    // itself ends up on +Z. For eye (0, 0, 1) the tool is not turned at all.
    const float d[3] = {-eye[0], -eye[1], -eye[2]};
    // Held by unique_ptr so that a failed simulation frees both meshes; only success hands them
    // on.
    auto result = std::make_unique<CObjTriMesh>();
    auto toolVolume = std::make_unique<CObjTriMesh>();
    if (SimulateToolMesh(*stock, *toolMesh, d, *path, *result, *toolVolume) != 0)
        orvena::platform::Ui().Message(kFailed);
    else
        AddResults(*stock, result.release(), toolVolume.release(), request.keepOldData != 0);
    SetStatus(app, "Ready");
}

void CORVACAMMilling::SimulateBallToolCommand(CObjTriMesh* stock, CObjPtCloud* path)
{
    if (!m_pDoc || !stock || !path)
        return;
    orvena::platform::SingleParamRequest request{kCaption, "Tool Radius:", "mm          ", 1.0f, 0};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVAApp* app = BeginSimulation(*this);
    orvena::platform::WaitCursor wait;
    auto result = std::make_unique<CObjTriMesh>();
    auto toolVolume = std::make_unique<CObjTriMesh>();
    // The radius is written into the tags of a copy, so the caller's path keeps its own tags.
    CObjPtCloud tagged = *path;
    // Tags are integers in µm: 1.5 mm becomes 1500. Rounding avoids losing a micrometre to a
    // product just below the whole number.
    const auto micrometres = static_cast<int32_t>(std::lround(static_cast<double>(request.value) * 1000.0));
    for (CORVAPt& p : tagged.m_vPoints)
        p.tag = micrometres;
    bool ok = true;
    if (tagged.GetNumPoints() > 0) {
        m_Path = tagged;
        // All tags are equal here, so this yields a single radius and sets every tag to 0. It has
        // to run before the ball tools are built, because it fills the radius list.
        DiscretizeRadii();
        ok = CalculateBallTools() == 0 && ComputeWorkVolume(stock, result.get(), *toolVolume, nullptr) == 0;
    }
    if (ok)
        AddResults(*stock, result.release(), toolVolume.release(), request.keepOldData != 0);
    else
        orvena::platform::Ui().Message(kFailed);
    SetStatus(app, "Ready");
}

void CORVACAMMilling::AddPartsToDocument()
{
    if (!m_pDoc)
        return;
    const auto add = [&](std::vector<CObjTriMesh>& parts, int mesh) {
        for (size_t n = 0; n < parts.size(); ++n) {
            // The document gets copies, since the parts themselves stay in the operator's vectors.
            // Any flag other than 1 is shown as "Inner", including the -1 of an unclassified part.
            auto* copy = new CObjTriMesh(parts[n]);
            copy->SetName("Part " + std::to_string(mesh) + "-" + std::to_string(n));
            m_pDoc->AddObject(nullptr, copy, 1);
            copy->SetStatus(GetOutsideFlag(parts[n]) == 1 ? "Outer" : "Inner");
        }
    };
    add(m_vPartsA, 1);
    add(m_vPartsB, 2);
}

// Compares the voxels with the mesh. The offset test is independent of the others, so one voxel
// can count both as a wrong distance and in one of the last three groups, which exclude each
// other.
void CORVACAMMilling::LogVoxelStatistics(CORVAMCGrid& grid, CObjTriMesh& mesh)
{
    const float c = grid.cellSize;
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    CORVAMeshGrid* meshGrid = mesh.GetMeshGrid(std::max(c, mesh.GetAverageEdgeLength()));
    int wrong = 0, failed = 0, onSurface = 0, wrongSide = 0;
    for (const CMCVoxel& v : grid.voxels) {
        if (std::fabs(v.ex) > c || std::fabs(v.ey) > c || std::fabs(v.ez) > c)
            ++wrong;
        const float p[3] = {grid.origin[0] + static_cast<float>(v.x) * c, grid.origin[1] + static_cast<float>(v.y) * c,
                            grid.origin[2] + static_cast<float>(v.z) * c};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        // Triangles are sought within two cells of the voxel's node. If there is no mesh grid,
        // every voxel counts as failed.
        const CORVAMeshTri* tri = meshGrid ? meshGrid->FindNearestTriangle(p, 2.0f * c, s, t, distance, location, true)
                                           : nullptr;
        if (!tri) {
            ++failed;
            continue;
        }
        if (distance == 0.0f)
            ++onSurface;
        else if ((distance < 0.0f) != (v.ex < 0.0f))
            ++wrongSide;
    }
    m_pMonitor->LogFormat("Tot voxels: %d, wrong dist: %d, calc dist failed: %d, on surface: %d, wrong side: %d\n",
                          static_cast<int>(grid.voxels.size()), wrong, failed, onSurface, wrongSide);
}

void CORVACAMMilling::StampToolRasters()
{
    const float s = m_WorkRaster.m_fSpacing;
    // Written as a negation so that a NaN spacing is refused too.
    if (!(s > 0.0f))
        return;
    for (const CORVAPt& p : m_Path.m_vPoints) {
        // Rounds to the nearest cell with halves going up on both sides of the origin: 2.5 gives 3
        // and -2.5 gives -2, where lround would give -3.
        const auto cell = [s](float value, float origin) {
            const float u = (value - origin) / s;
            const float f = std::floor(u);
            return static_cast<int32_t>(u - f >= 0.5f ? f + 1.0f : f);
        };
        m_WorkRaster.StampRaster(m_ToolRaster, cell(p.x, m_WorkRaster.m_fX0), cell(p.y, m_WorkRaster.m_fY0), p.z);
    }
}
