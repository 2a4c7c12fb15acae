// Step 7 of the tray wizard and the element tools: the initial tray united
// with its attachments, the implant channels cut out of it, a wax geometry
// united with its target and an element trimmed at the tray surface.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "tray/core/CCastRetentionArea.h"
#include "tray/core/CORVAKerbixCore.h"
#include "tray/core/CORVAKerbixCore_TrayHelpers.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/booleans/CORVAOffsetParallel.h"

namespace {

constexpr int ProcessingString = 204;
constexpr int ReadyString = 201;
constexpr int StatusPane = 0;
// The union with the tray fills the second half of the bar; the element
// unions before it report (i + 1) x 500 / n per mille.
constexpr int FinalUnionProgressStart = 50;
constexpr int ElementProgressSpan = 500;
// Progress ranges (per cent) of the element trim's differences.
constexpr int TrimProgressStart = 60;
constexpr int TrimProgressMiddle = 80;
constexpr int ProgressEnd = 100;
// The channel body builder does not read its further length.
constexpr float ChannelBodySpare = 10.0f;
// Arguments of the tray offset of the element trim: no tilt, the offset's
// share of the progress bar, cut at the tray's one boundary loop, no clip.
constexpr float TrimOffsetTilt = -1.0f;
constexpr float TrimOffsetProgressEnd = 0.6f;
constexpr uint8_t TrimOffsetSingleLoop = 1;
constexpr uint8_t TrimOffsetClip = 0;
// Whether an attachment ends up in the merged tray. Without any seam an
// attachment lies wholly inside the tray or wholly outside; inside counts
// when most of its vertices are. Otherwise each of its triangles goes, by
// its area, to the part of the union nearest to its centre within this
// distance (a Boolean retry moves the surface by up to 0.06, the grid path
// by up to a cell, the seam smoothing rounds the seam); the attachment is
// dropped when the parts the largest-part rule drops hold more of its
// surface than the parts it keeps. A stray fragment of the union that lies
// beside an attachment takes no more than the little area next to it.
constexpr float AttachmentPartDistance = 0.3f;
constexpr float InsideSearchDistance = 50.0f;
constexpr float QueryGridCellFactor = 3.0f;
// A channel stays open when no tray material comes within D/2 less this of
// its axis, sampled at this step (mm).
constexpr float ChannelClearanceMargin = 0.05f;
constexpr float ChannelAxisStep = 0.1f;
// Rounds of the seams' flaw mends and their needle mends after them.
constexpr int SeamMendRounds = 3;

std::string Formatted(const char* format, int value)
{
    char text[96];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

CORVAApp& App(CORVAApp* app) { return app ? *app : *CORVAApp::GetCurrent(); }

// Status text, wait cursor and the view's cursor state of a tool operation;
// "Ready", cursor state 0 and progress 0 on every path out.
class ToolOperationStatus {
public:
    explicit ToolOperationStatus(const CORVABase& owner)
        : m_app(App(owner.m_pApp)), m_viewCursor(orvena::document::ActiveViewOf(owner))
    {
        m_app.SetStatusText(m_app.GetString(ProcessingString, "Processing..."), StatusPane);
    }
    ~ToolOperationStatus()
    {
        m_app.SetStatusText(m_app.GetString(ReadyString, "Ready"), StatusPane);
        m_app.SetProgress(0);
    }
    ToolOperationStatus(const ToolOperationStatus&) = delete;
    ToolOperationStatus& operator=(const ToolOperationStatus&) = delete;

private:
    CORVAApp& m_app;
    orvena::platform::WaitCursor m_waitCursor;
    orvena::document::ScopedViewWaitCursor m_viewCursor;
};

void ShowMessage(CORVAApp* app, int id, const char* text)
{
    orvena::platform::Ui().Message(App(app).GetString(id, text));
}

const CORVAMeshGrid* QueryGrid(CObjTriMesh& mesh)
{
    mesh.ComputeBoundingBox();
    mesh.EnsureMeshEdges();
    return mesh.GetNumTriangles() > 0 ? mesh.GetMeshGrid(QueryGridCellFactor * mesh.GetAverageEdgeLength()) : nullptr;
}

// The number of `points` inside the closed mesh `solid`, or 1 at the first
// with `first`. Points outside the solid's bounding box are outside it.
size_t PointsInside(const std::vector<CORVAPt>& points, CObjTriMesh& solid, bool first = false)
{
    const CORVAMeshGrid* grid = QueryGrid(solid);
    if (!grid)
        return 0;
    float box[6];
    solid.GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    size_t inside = 0;
    for (const CORVAPt& p : points) {
        if (p.x < box[0] || p.x > box[1] || p.y < box[2] || p.y > box[3] || p.z < box[4] || p.z > box[5])
            continue;
        const float q[3] = {p.x, p.y, p.z};
        float s = 0.0f, t = 0.0f, distance = 0.0f;
        int location = 0;
        if (grid->FindNearestTriangle(q, InsideSearchDistance, s, t, distance, location, true) && distance < 0.0f) {
            ++inside;
            if (first)
                break;
        }
    }
    return inside;
}

bool IsInside(const CObjTriMesh& attachment, CObjTriMesh& base)
{
    return !attachment.m_vPoints.empty() && 2 * PointsInside(attachment.m_vPoints, base) > attachment.m_vPoints.size();
}

// The triangle's area; its centre in `centre`.
double TriangleArea(const CObjTriMesh& mesh, const CORVAMeshTri& tri, float centre[3])
{
    const CORVAPt& a = mesh.m_vPoints[static_cast<size_t>(tri.i0)];
    const CORVAPt& b = mesh.m_vPoints[static_cast<size_t>(tri.i1)];
    const CORVAPt& c = mesh.m_vPoints[static_cast<size_t>(tri.i2)];
    centre[0] = (a.x + b.x + c.x) / 3.0f;
    centre[1] = (a.y + b.y + c.y) / 3.0f;
    centre[2] = (a.z + b.z + c.z) / 3.0f;
    const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double w[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// The first attachment of which the parts smaller than the largest hold
// more surface than the largest parts, or -1.
int DroppedAttachment(CObjTriMesh& united, const std::vector<CObjTriMesh*>& attachments)
{
    CORVAMeshFunc meshFunc;
    std::vector<CObjTriMesh*> rawParts;
    meshFunc.GetConnectedParts(united, rawParts);
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    int largest = 0;
    for (CObjTriMesh* part : rawParts) {
        parts.emplace_back(part);
        largest = std::max(largest, part->GetNumTriangles());
    }
    // Whether the largest-part rule keeps each triangle of the union; part
    // triangles carry the index of their source triangle as tag.
    std::vector<char> keptTriangle(united.m_vTriangles.size(), 0);
    for (const std::unique_ptr<CObjTriMesh>& part : parts)
        if (part->GetNumTriangles() == largest)
            for (const CORVAMeshTri& tri : part->m_vTriangles)
                keptTriangle[static_cast<size_t>(tri.tag)] = 1;
    const CORVAMeshGrid* grid = QueryGrid(united);
    if (!grid)
        return -1;
    for (size_t i = 0; i < attachments.size(); ++i) {
        double kept = 0.0, dropped = 0.0;
        for (const CORVAMeshTri& tri : attachments[i]->m_vTriangles) {
            float centre[3];
            const double area = TriangleArea(*attachments[i], tri, centre);
            float s = 0.0f, t = 0.0f, distance = 0.0f;
            int location = 0;
            const CORVAMeshTri* nearest = grid->FindNearestTriangle(centre, AttachmentPartDistance, s, t, distance,
                                                                    location, false);
            if (!nearest)
                continue;
            (keptTriangle[static_cast<size_t>(united.GetTriangleIndex(nearest))] ? kept : dropped) += area;
        }
        if (dropped > kept)
            return static_cast<int>(i);
    }
    return -1;
}

// UniteParts with the fact that no union produced a seam, so that the merge
// can tell which rule dropped an attachment.
int UnitePartsWithSeamReport(CORVAKerbixCore& core, CObjTriMesh& base, CObjTriMesh& result,
                             const std::vector<CObjTriMesh*>& elements, bool& noSeam)
{
    noSeam = false;
    KerbixLogSwitch log(core.m_pMonitor);
    try {
        log.Off();
        if (elements.empty() || !elements.front())
            return CORVAKerbixCore::Failure;
        CORVAApp& app = App(core.m_pApp);
        const int n = static_cast<int>(elements.size());
        CObjTriMesh united = *elements.front();
        CObjPtCloud seam;
        for (int i = 1; i < n; ++i) {
            log.Line(Formatted("Adding element %d: ", i));
            if (!elements[static_cast<size_t>(i)])
                return CORVAKerbixCore::Failure;
            CObjTriMesh next;
            if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, united, *elements[static_cast<size_t>(i)],
                                             next, -1, ProgressEnd) != CORVAKerbixCore::Success)
                return CORVAKerbixCore::Failure;
            CORVAKerbixCore::CollectSeamPoints(next, seam);
            united = next;
            app.SetProgress((i + 1) * ElementProgressSpan / n);
        }
        log.Line("Final Union: ");
        result.Clear();
        if (CORVAKerbixCore::MeshBoolean(CORVAIntersection::ModeUnion, base, united, result, FinalUnionProgressStart,
                                         ProgressEnd) != CORVAKerbixCore::Success)
            return CORVAKerbixCore::Failure;
        CORVAKerbixCore::CollectSeamPoints(result, seam);
        result.ComputeBoundingBox();
        if (seam.m_vPoints.empty()) {
            noSeam = true;
            result = base;
        } else {
            core.SmoothIntersections(result, seam);
        }
        result.ComputeBoundingBox();
        result.UpdateNormals();
        return CORVAKerbixCore::Success;
    } catch (...) {
        return CORVAKerbixCore::Failure;
    }
}

// The first channel with tray material within D/2 - 0.05 of its axis from
// P to the start of its body, or -1.
int NarrowedChannel(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels)
{
    const CORVAMeshGrid* grid = QueryGrid(tray);
    if (!grid)
        return -1;
    for (size_t i = 0; i < channels.size(); ++i) {
        float P[3], A[3], D = 0.0f, H = 0.0f;
        if (!channels[i] || CORVAKerbixCore::ReadImplantLocation(*channels[i], P, A, D, H) != CORVAKerbixCore::Success)
            continue;
        const float clearance = 0.5f * D - ChannelClearanceMargin;
        if (clearance <= 0.0f)
            continue;
        const float step = std::min(ChannelAxisStep, 0.5f * clearance);
        for (float t = 0.0f; t <= CORVAKerbixCore::ChannelStartDistance; t += step) {
            const float q[3] = {P[0] + t * A[0], P[1] + t * A[1], P[2] + t * A[2]};
            float s = 0.0f, u = 0.0f, distance = 0.0f;
            int location = 0;
            if (grid->FindNearestTriangle(q, clearance, s, u, distance, location, false))
                return static_cast<int>(i);
        }
    }
    return -1;
}

}   // namespace

int CORVAKerbixCore::MeshBoolean(int mode, CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result, int progressStart,
                                 int progressEnd)
{
    if (mode != CORVAIntersection::ModeUnion && mode != CORVAIntersection::ModeAMinusB)
        return Failure;
    try {
        CORVABoole boole;
        boole.m_nTries = BooleanAttempts;
        boole.m_nProgressStart = progressStart;
        boole.m_nProgressEnd = progressEnd;
        const int status = mode == CORVAIntersection::ModeUnion ? boole.Unite(a, b, result)
                                                                : boole.Subtract(a, b, result);
        return status == 0 ? Success : Failure;
    } catch (...) {
        return Failure;
    }
}

void CORVAKerbixCore::CollectSeamPoints(const CObjTriMesh& mesh, CObjPtCloud& seam)
{
    for (const CORVAPt& p : mesh.m_vPoints)
        if (p.tag >= 0)
            seam.m_vPoints.push_back(p);
    seam.m_bHasNormals = 1;
    seam.ComputeBoundingBox();
}

void CORVAKerbixCore::ReplaceWithRepairedCut(CObjTriMesh& tray, CObjTriMesh& cut)
{
    CORVARepairMesh repair;
    CObjTriMesh repaired;
    // -1: only the largest part stays after the repair.
    repair.RemoveSelfIntersections(cut, repaired, -1);
    tray.Clear();
    tray.SwapGeometry(repaired);
    tray.ComputeBoundingBox();
    tray.UpdateNormals();
}

int CORVAKerbixCore::MergeTrayParts(CObjTriMesh* /*workModel*/, CObjTriMesh& initialTray,
                                    const std::vector<CORVAObject*>& attachments, CObjTriMesh& result)
{
    try {
        std::vector<CObjTriMesh*> kept;
        for (CORVAObject* object : attachments) {
            auto* mesh = dynamic_cast<CObjTriMesh*>(object);
            if (mesh && mesh->GetNumTriangles() >= MinAttachmentTriangles)
                kept.push_back(mesh);
        }
        if (kept.empty()) {
            result = initialTray;
            result.ComputeBoundingBox();
            return Success;
        }
        bool noSeam = false;
        int status = UnitePartsWithSeamReport(*this, initialTray, result, kept, noSeam);
        if (status != Success) {
            noSeam = false;
            status = UnitePartsVolumetric(initialTray, result, kept);
        }
        // An attachment the user placed must not vanish from the tray
        // without a word: the step fails instead, saying which rule would
        // have dropped it.
        KerbixLogSwitch log(m_pMonitor);
        if (status == Success && noSeam)
            for (size_t i = 0; i < kept.size(); ++i)
                if (!IsInside(*kept[i], initialTray)) {
                    log.Line(Formatted("Attachment %d touches nothing: no seam, not merged\n", static_cast<int>(i)));
                    status = Failure;
                    break;
                }
        CORVAMeshFunc meshFunc;
        CObjTriMesh largest;
        // -1: the size of the largest part; parts of that size all stay.
        meshFunc.RemoveOutlierParts(result, largest, -1);
        if (status == Success && largest.GetNumTriangles() != result.GetNumTriangles()) {
            const int dropped = DroppedAttachment(result, kept);
            if (dropped >= 0) {
                log.Line(Formatted("Attachment %d is not in the largest part: not merged\n", dropped));
                status = Failure;
            }
        }
        result.Clear();
        result.SwapGeometry(largest);
        result.ComputeBoundingBox();
        // The unions' seams keep needles and caps of no area round each
        // attachment.
        if (status == Success) {
            for (CObjTriMesh* attachment : kept)
                kerbix_tray::MendSeamNeedles(result, *attachment);
            // Smoothing a tangle out can leave needles of its own; the rounds
            // stop when one leaves as many flawed vertices as the one before.
            int left = std::numeric_limits<int>::max();
            for (int round = 0; round < SeamMendRounds; ++round) {
                const int now = kerbix_tray::MendSeamFlawSpots(result, kept);
                if (now == 0 || now >= left)
                    break;
                left = now;
                for (CObjTriMesh* attachment : kept)
                    kerbix_tray::MendSeamNeedles(result, *attachment);
            }
        }
        App(m_pApp).SetProgress(0);
        return status;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::UniteParts(CObjTriMesh& base, CObjTriMesh& result, const std::vector<CObjTriMesh*>& elements)
{
    bool noSeam = false;
    return UnitePartsWithSeamReport(*this, base, result, elements, noSeam);
}

int CORVAKerbixCore::UnitePartsVolumetric(CObjTriMesh& base, CObjTriMesh& result,
                                          const std::vector<CObjTriMesh*>& elements)
{
    // Grids of meshes that enclose nothing mesh into nothing; that is no union.
    if (UniteOnGrids(elements, &base, result) != Success || result.GetNumTriangles() == 0)
        return Failure;
    return Success;
}

int CORVAKerbixCore::AddChannelCylinders(CObjTriMesh& tray, const std::vector<CORVAObject*>& channels)
{
    KerbixLogSwitch log(m_pMonitor);
    try {
        if (channels.empty() || !channels.front())
            return Failure;
        CObjTriMesh bodies;
        if (BuildChannelCylinder(tray, *channels.front(), bodies) != Success)
            return Failure;
        log.Off();
        for (size_t i = 1; i < channels.size(); ++i) {
            log.Line(Formatted("Adding element %d: ", static_cast<int>(i)));
            CObjTriMesh body;
            if (!channels[i] || BuildChannelCylinder(tray, *channels[i], body) != Success)
                return Failure;
            CObjTriMesh next;
            if (MeshBoolean(CORVAIntersection::ModeUnion, bodies, body, next, -1, ProgressEnd) != Success)
                return Failure;
            bodies = next;
        }
        SubtractBeadingNoGo(bodies);
        log.Restore();

        CObjTriMesh cut;
        if (MeshBoolean(CORVAIntersection::ModeAMinusB, tray, bodies, cut, 0, ProgressEnd) != Success)
            return Failure;
        CObjPtCloud seam;
        CollectSeamPoints(cut, seam);
        cut.ComputeBoundingBox();
        // The smoothing's reduction and Laplacian passes draw a channel's
        // wall in; a channel narrower than its post keeps the sharp seam.
        CObjTriMesh sharp = cut;
        if (SmoothIntersections(cut, seam) == Success) {
            const int narrowed = NarrowedChannel(cut, channels);
            if (narrowed >= 0) {
                log.Line(Formatted("Channel %d narrowed by the seam smoothing: sharp seam kept\n", narrowed));
                cut.Clear();
                cut.SwapGeometry(sharp);
            }
        }
        ReplaceWithRepairedCut(tray, cut);
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::BuildChannelCylinder(CObjTriMesh& tray, CORVAObject& channel, CObjTriMesh& result)
{
    result.Clear();
    float P[3], A[3], D = 0.0f, H = 0.0f;
    if (ReadImplantLocation(channel, P, A, D, H) != Success)
        return Failure;
    const float start[3] = {P[0] + ChannelStartDistance * A[0], P[1] + ChannelStartDistance * A[1],
                            P[2] + ChannelStartDistance * A[2]};
    const float inward[3] = {-A[0], -A[1], -A[2]};
    const float r = 0.5f * D;
    try {
        CCastRetentionArea builder;
        if (builder.BuildBodyOnMesh(tray, start, inward, r, r, ChannelBodySpare, result) != 0)
            return Failure;
        return result.GetNumTriangles() > 0 ? Success : Failure;
    } catch (...) {
        result.Clear();
        return Failure;
    }
}

int CORVAKerbixCore::UniteElement(CObjTriMesh& target, CObjTriMesh& element)
{
    int status = Failure;
    auto united = std::make_unique<CObjTriMesh>();
    {
        ToolOperationStatus toolStatus(*this);
        // Without a document there is nothing to put the union in.
        if (m_pDoc) {
            status = UniteMeshes(target, element, *united);
            if (status != Success) {
                united->Clear();
                status = UniteMeshesVolumetric(target, element, *united);
            }
        }
    }
    if (status != Success) {
        ShowMessage(m_pApp, WaxGeometryFailedString, "Error adding wax geometry!");
        return Failure;
    }
    m_pDoc->m_Undo.BeginStep(App(m_pApp).GetString(WaxGeometryUndoString, "Add Wax Geometry"));
    m_pDoc->AddObject(&target, united.release(), 0);
    // Only the element itself leaves; an id that names another object does not.
    const int elementId = element.GetId();
    if (m_pDoc->GetObjects().FindById(elementId) == &element)
        m_pDoc->GetObjects().DeleteById(elementId);
    m_pDoc->m_nToolUndoState = 1;
    return Success;
}

int CORVAKerbixCore::UniteMeshes(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result)
{
    KerbixLogSwitch log(m_pMonitor);
    try {
        // This union keeps the monitor's logging on while it runs.
        if (m_pMonitor)
            m_pMonitor->m_bLogging = true;
        if (MeshBoolean(CORVAIntersection::ModeUnion, a, b, result, 0, ProgressEnd) != Success)
            return Failure;
        CObjPtCloud seam;
        CollectSeamPoints(result, seam);
        SmoothIntersections(result, seam);
        result.ComputeBoundingBox();
        result.UpdateNormals();
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::UniteMeshesVolumetric(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result)
{
    if (UniteOnGrids({&a, &b}, nullptr, result) != Success || result.GetNumTriangles() == 0)
        return Failure;
    return Success;
}

int CORVAKerbixCore::TrimElementAtTray(CObjTriMesh& tray, CObjTriMesh& element, CObjTriMesh* noGo, uint8_t choice)
{
    int status = Failure;
    {
        ToolOperationStatus toolStatus(*this);
        try {
            const std::vector<float> offsets(tray.m_vPoints.size(), TrimTrayOffset);
            CObjTriMesh offsetTray;
            CORVAOffsetParallel offset;
            if (offset.OffsetMesh(tray, offsetTray, TrimOffsetResolution, offsets, TrimOffsetTilt,
                                  TrimOffsetProgressEnd, TrimOffsetSingleLoop, TrimOffsetClip) == 0 &&
                offsetTray.GetNumTriangles() > 0) {
                offsetTray.ComputeBoundingBox();
                offsetTray.UpdateNormals();
                status = SubtractElement(offsetTray, element, noGo, choice);
                if (status != Success)
                    status = SubtractElementVolumetric(offsetTray, element, noGo, choice);
            }
        } catch (...) {
            status = Failure;
        }
    }
    // A trim that failed on both paths leaves the element as it was and
    // says so, as a failed offset does.
    if (status != Success) {
        ShowMessage(m_pApp, ElementFailedString, "Error finalizing element!");
        return Failure;
    }
    return Success;
}

bool CORVAKerbixCore::ElementMeetsTray(CObjTriMesh& tray, CObjTriMesh& element)
{
    return PointsInside(element.m_vPoints, tray, true) > 0 || PointsInside(tray.m_vPoints, element, true) > 0;
}

int CORVAKerbixCore::SubtractElement(CObjTriMesh& offsetTray, CObjTriMesh& element, CObjTriMesh* noGo, uint8_t choice)
{
    KerbixLogSwitch log(m_pMonitor);
    try {
        log.Off();
        CObjTriMesh trimmed;
        if (noGo) {
            CObjTriMesh freed;
            if (MeshBoolean(CORVAIntersection::ModeAMinusB, element, *noGo, freed, TrimProgressStart,
                            TrimProgressMiddle) != Success)
                return Failure;
            if (MeshBoolean(CORVAIntersection::ModeAMinusB, freed, offsetTray, trimmed, TrimProgressMiddle,
                            ProgressEnd) != Success)
                return Failure;
        } else if (MeshBoolean(CORVAIntersection::ModeAMinusB, element, offsetTray, trimmed, TrimProgressStart,
                               ProgressEnd) != Success) {
            return Failure;
        }
        log.Restore();
        if (trimmed.GetNumTriangles() < MinDifferenceTriangles)
            return Failure;
        SelectPartAlongDirection(trimmed, element, choice);
        return Success;
    } catch (...) {
        return Failure;
    }
}

int CORVAKerbixCore::SubtractElementVolumetric(CObjTriMesh& offsetTray, CObjTriMesh& element, CObjTriMesh* noGo,
                                               uint8_t choice)
{
    try {
        CObjTriMesh trimmed;
        if (SubtractOnGrids(element, noGo, offsetTray, trimmed) != Success)
            return Failure;
        SelectPartAlongDirection(trimmed, element, choice);
        return Success;
    } catch (...) {
        return Failure;
    }
}

void CORVAKerbixCore::SelectPartAlongDirection(CObjTriMesh& mesh, CObjTriMesh& target, uint8_t choice)
{
    const CObjPtCloud* direction = m_pDoc ? dynamic_cast<const CObjPtCloud*>(m_pDoc->GetObjects().FindByName("OptDir"))
                                          : nullptr;
    // Without an insertion direction no piece can be told from another; the
    // target takes the whole mesh.
    if (!direction || direction->m_vPoints.empty()) {
        if (&target != &mesh) {
            CObjTriMesh whole = mesh;
            target.Clear();
            target.SwapGeometry(whole);
        }
        target.ComputeBoundingBox();
        target.UpdateNormals();
        return;
    }
    const CORVAPt& first = direction->m_vPoints.front();
    const float d[3] = {first.nx, first.ny, first.nz};
    const float origin[3] = {0.0f, 0.0f, 0.0f};

    CORVAMeshFunc meshFunc;
    std::vector<CObjTriMesh*> rawParts;
    meshFunc.GetConnectedParts(mesh, rawParts);
    std::vector<std::unique_ptr<CObjTriMesh>> parts;
    for (CObjTriMesh* part : rawParts)
        parts.emplace_back(part);

    CObjTriMesh* chosen = nullptr;
    float best = 0.0f;
    for (const std::unique_ptr<CObjTriMesh>& part : parts) {
        if (part->m_vPoints.empty())
            continue;
        // Choice 1: the highest vertex along d; otherwise the lowest.
        bool first = true;
        float extreme = 0.0f;
        for (const CORVAPt& p : part->m_vPoints) {
            const float q[3] = {p.x, p.y, p.z};
            float t = 0.0f, foot[3];
            m_pMathCore->ProjectPointOnLine(q, origin, d, &t, foot);
            if (first || (choice == 1 ? t > extreme : t < extreme))
                extreme = t;
            first = false;
        }
        if (!chosen || extreme > best) {
            chosen = part.get();
            best = extreme;
        }
    }
    if (!chosen)
        return;
    // The target (a document object) keeps its attributes and records.
    target.Clear();
    target.SwapGeometry(*chosen);
    target.ComputeBoundingBox();
    target.UpdateNormals();
}
