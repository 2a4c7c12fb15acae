/*
 * Finds the pose that lays an additional scan onto a buccal scan, and measures and displays the
 * outcome. MatchParts cuts both scans into parts, tries the combinations of parts as starting
 * poses, refines them with the whole scans, and stores the winner as the additional scan's frame.
 * In mode 2 it also keeps the pair records and adds part meshes to the document under numbered
 * status names. ShowPartPairs looks those names up again and PairReportLines prints the records,
 * so both depend on an earlier mode 2 run. The distance methods are independent of that run and
 * share the partner counting with it.
 */
#include "scanners/intraoral/CORVAJawAlignFunc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/CORVAMonitor.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "objects/grids/CORVACloudGrid.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;
using Clock = std::chrono::steady_clock;

constexpr int32_t FeatureStep = 4;
constexpr float FeatureMaxAngle = 2.0943952f;   // 120°
constexpr int32_t StripMaxEndDiff = 10;
constexpr int32_t MaxParts = 6;
// Strips are tested against these two limits after segmentation, so fewer than MaxParts parts may
// remain.
constexpr int32_t MinPartPoints = 500;
constexpr int32_t MinPartRows = 20;
constexpr float PlacementStep = 1.0f;
// The short refinement runs for the placed pairs and only has to rank them; the long one runs
// once, on the winner.
constexpr int PairRefineIterations = 20;
constexpr int FinalRefineIterations = 200;
constexpr float RefineSearchRadius = 10.0f;
// In units of the buccal parts' mean point spacing: a spacing of 0.1 gives a partner radius of
// 0.5.
constexpr float PartnerCellFactor = 5.0f;
constexpr int32_t MinCorrespondences = 50;
constexpr float NearlyAsMany = 0.95f;
constexpr uint32_t BestBuccalColour = 0x00FFFFu;
constexpr uint32_t BestAddColour = 0xFFFF00u;
constexpr float ViewGridFactor = 0.7f;
constexpr float PairShiftFactor = 1.2f;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The format must hold exactly one int conversion. Text beyond 63 characters is cut off, which
// would break the lookup by status name in ShowPartPairs.
std::string Format(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The parts of one run; deleted however the run ends.
struct PartList {
    std::vector<CObjPtCloud*> parts;
    PartList() = default;
    PartList(const PartList&) = delete;
    PartList& operator=(const PartList&) = delete;
    ~PartList()
    {
        for (CObjPtCloud* part : parts)
            delete part;
    }
    int Size() const { return static_cast<int>(parts.size()); }
};

CORVAScanTransform FrameOf(const CORVAObject& object)
{
    float R[9], t[3];
    object.GetFrameRotation(R);
    object.GetFrameTranslation(t);
    return CORVAScanTransform(R, t);
}

void SetFrame(CORVAObject& object, const CORVAScanTransform& frame)
{
    object.SetFrameRotation(frame.R);
    object.SetFrameTranslation(frame.t);
}

// Hands the owner's context to a fresh tools object by assigning just the CORVABase part. The
// tools therefore work with the same base members, such as the application pointer, as the calling
// object.
CORVAJawAlignTools ToolsOf(const CORVABase& owner)
{
    CORVAJawAlignTools tools;
    static_cast<CORVABase&>(tools) = owner;
    return tools;
}

// Points of `moved` with a partner in `fixed`'s grid within `radius`, and the
// root of the mean of their squared distances (0 without any).
int CountPartners(const CObjPtCloud& moved, CORVACloudGrid& grid, float radius, float& distance)
{
    int count = 0;
    double sum2 = 0.0;
    for (const CORVAPt& p : moved.m_vPoints) {
        // The search runs one way: several moved points may share one partner, and points of the
        // fixed cloud that nobody reaches do not count. Points without a partner are left out of
        // the mean as well, so a small distance means little without its count.
        const CORVAPt* q = grid.FindNearestPoint(p.x, p.y, p.z, radius);
        if (!q)
            continue;
        const double dx = p.x - q->x, dy = p.y - q->y, dz = p.z - q->z;
        sum2 += dx * dx + dy * dy + dz * dz;
        ++count;
    }
    distance = count > 0 ? static_cast<float>(std::sqrt(sum2 / count)) : 0.0f;
    return count;
}

// Ranks by count first and by distance only when the counts are close. Against a best of 1000
// points, 1100 wins whatever its distance (0.95 * 1100 = 1045). A count of 1040 gives 988, which
// is not enough alone, but it exceeds 950 and so wins with a smaller distance; 940 loses in both
// tests.
bool IsBetterPair(int count, float distance, const std::optional<PartPairRecord>& best)
{
    if (!best)
        return true;
    return NearlyAsMany * static_cast<float>(count) > static_cast<float>(best->nCorPts) ||
           (static_cast<float>(count) > NearlyAsMany * static_cast<float>(best->nCorPts) && distance < best->fAvgDist);
}

}   // namespace

CORVAJawAlignFunc::CORVAJawAlignFunc() = default;

CORVAJawAlignFunc::~CORVAJawAlignFunc() = default;

// ---- parts ------------------------------------------------------------------------------------

void CORVAJawAlignFunc::SegmentIntoParts(CObjTriMesh& mesh, std::vector<CObjPtCloud*>& parts)
{
    CORVAJawAlignTools tools = ToolsOf(*this);
    CObjPtCloud features;
    tools.FindRowFeatures(mesh, FeatureStep, FeatureMaxAngle, features);
    if (features.GetNumPoints() == 0)
        return;
    std::vector<CObjPtCloud*> strips;
    tools.SegmentIntoStrips(mesh, features, StripMaxEndDiff, MaxParts, strips);
    for (CObjPtCloud* part : strips) {
        if (tools.IsPartTooSmall(*part, MinPartPoints, MinPartRows))
            delete part;
        else
            parts.push_back(part);
    }
}

// ---- pairing run ------------------------------------------------------------------------------

int CORVAJawAlignFunc::MatchPartsOf(CObjTriMesh& additional, CObjTriMesh& buccal, int mode)
{
    return MatchParts(additional, buccal, mode);
}

// Returns 0 with the additional scan's frame set, or -1 with that frame untouched. The mode
// affects only what is kept and shown: 1 displays the two parts of the best pair, 2 records the
// qualifying pairs and displays all parts, and another value just sets the frame.
int CORVAJawAlignFunc::MatchParts(CObjTriMesh& additional, CObjTriMesh& buccal, int mode)
{
    const Clock::time_point start = Clock::now();
    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : -1;
    m_PartPairs.clear();
    // Cleared before the first possible failure, so a failed mode 2 run cannot leave an earlier
    // winner behind.
    if (mode == 2)
        m_BestPair.reset();
    m_MatchTimes = {};
    CORVAApp& app = AppOf(*this);
    CORVAJawAlignTools tools = ToolsOf(*this);

    PartList partsA, partsB;
    SegmentIntoParts(additional, partsA.parts);
    if (partsA.parts.empty())
        return -1;
    SegmentIntoParts(buccal, partsB.parts);
    if (partsB.parts.empty())
        return -1;

    double spacingSum = 0.0;
    for (CObjPtCloud* part : partsB.parts) {
        // A negative average marks a spacing not computed yet. If it is still negative after the
        // computation, the maximum below counts it as 0 instead of letting it lower the sum.
        if (part->GetAveragePointDistance() < 0.0f) {
            part->ComputeBoundingBox();
            part->ComputeAveragePointDistance();
        }
        spacingSum += std::max(0.0f, part->GetAveragePointDistance());
    }
    // The division is defined because an empty buccal part list has already returned.
    const float spacing = static_cast<float>(spacingSum / partsB.Size());
    const float partnerRadius = PartnerCellFactor * spacing;

    // The parts serve only to find starting poses. Refinement and scoring use all vertices of both
    // scans, so a pair that fits locally but misplaces the rest scores badly.
    CObjPtCloud cloudA, cloudB;
    CORVAEditFunc edit;
    static_cast<CORVABase&>(edit) = *this;
    edit.CopyMeshPointsToCloud(additional, cloudA);
    edit.CopyMeshPointsToCloud(buccal, cloudB);
    // With a spacing of 0 there is no grid; each pair then counts 0 partners, none qualifies, and
    // the run ends with -1.
    CORVACloudGrid* gridB = partnerRadius > 0.0f ? cloudB.GetCloudGrid(partnerRadius) : nullptr;

    std::optional<PartPairRecord> best;
    CORVAScanTransform bestFrame;
    // One pair alone has no progress to show; the division would be by 0.
    const long long progressSpan = static_cast<long long>(partsA.Size()) * partsB.Size() - 1;
    for (int i = 0; i < partsA.Size(); ++i) {
        for (int j = 0; j < partsB.Size(); ++j) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("*** Additional part %d, buccal part %d:\n", i, j);
            if (progressSpan > 0)
                app.SetProgress(
                    static_cast<int>((static_cast<long long>(i) * partsB.Size() + j) * 1000 / progressSpan));
            // Counts attempted pairs, including those rejected below.
            ++m_MatchTimes.pairs;

            CObjPtCloud placed;
            const Clock::time_point placing = Clock::now();
            const int placedResult = tools.AlignPart(*partsA.parts[i], PlacementStep, *partsB.parts[j], placed);
            m_MatchTimes.placement += Seconds(placing);
            if (placedResult != 0) {
                if (m_pMonitor)
                    m_pMonitor->Log("*** Not enough correnspondings part\n");
                continue;
            }
            // The placement's result travels as the frame of the placed cloud. It is the starting
            // pose that RefineByBestFit then updates in place through frame.R and frame.t.
            CORVAScanTransform frame = FrameOf(placed);
            const Clock::time_point refining = Clock::now();
            tools.RefineByBestFit(cloudA, buccal, PairRefineIterations, RefineSearchRadius, frame.R, frame.t);
            m_MatchTimes.refinement += Seconds(refining);
            SetFrame(placed, frame);

            // A copy is moved because cloudA must keep its original coordinates: the frames of all
            // pairs, and the final refinement, start from them.
            CObjPtCloud moved(cloudA);
            frame.Apply(moved);
            float distance = 0.0f;
            const int count = gridB ? CountPartners(moved, *gridB, partnerRadius, distance) : 0;
            // Too few partners make the root mean square meaningless: a handful of touching points
            // could otherwise win as the first candidate, since IsBetterPair accepts anything
            // while there is no best.
            if (count < MinCorrespondences) {
                if (m_pMonitor)
                    m_pMonitor->Log("*** Not enough correnspondings full\n");
                continue;
            }
            const PartPairRecord record{i, j, distance, count};
            if (IsBetterPair(count, distance, best)) {
                best = record;
                // Record and frame must change together; the final refinement starts from this
                // frame, while the record names the parts to display.
                bestFrame = frame;
            }
            if (m_pMonitor)
                m_pMonitor->LogFormat("*** Result additional part %d, buccal part %d, cor pts = %d, avgDist = %f\n", i,
                                      j, count, static_cast<double>(distance));
            if (mode == 2)
                m_PartPairs.push_back(record);
        }
    }

    if (!best) {
        // A run without a qualifying pair found no pose: the caller must not
        // move anything by the additional scan's frame, which still holds
        // whatever it held before.
        if (m_pMonitor) {
            m_pMonitor->Log("*** Not enough correnspondings overall\n");
            m_pMonitor->StopTimer(timer, "Aligning");
        }
        m_MatchTimes.total = Seconds(start);
        return -1;
    }

    if (m_pMonitor)
        m_pMonitor->LogFormat("****** Best result: additional part %d, buccal part %d, cor pts = %d, avgDist = %f\n",
                              best->nAddPart, best->nBuccalPart, best->nCorPts, static_cast<double>(best->fAvgDist));
    const Clock::time_point refining = Clock::now();
    // Only the pose is improved here. The count and distance in the best record stay those
    // measured after the short refinement, so they match the pair's entry in the list.
    tools.RefineByBestFit(cloudA, buccal, FinalRefineIterations, RefineSearchRadius, bestFrame.R, bestFrame.t);
    m_MatchTimes.refinement += Seconds(refining);
    // Must precede the displays below, which read the pose back from the additional scan to move
    // its parts.
    SetFrame(additional, bestFrame);
    if (mode == 2)
        m_BestPair = best;

    if (m_pDoc) {
        auto addDisplay = [&](CObjPtCloud& part, CObjTriMesh& source, bool moveByFrame, const std::string& status,
                              uint32_t colour) {
            auto display = std::make_unique<CObjTriMesh>();
            tools.MakePartDisplayMesh(part, *display);
            if (moveByFrame) {
                auto moved = std::make_unique<CObjTriMesh>();
                // Part clouds are still in the additional scan's own coordinates, so their meshes
                // are moved into the matched pose. Buccal parts are the fixed side and stay in
                // place.
                tools.ApplyObjectFrame(*display, additional, *moved);
                display = std::move(moved);
            }
            // The document takes over the mesh here; the pointer is kept just to set status and
            // colour.
            CObjTriMesh* added = display.release();
            m_pDoc->AddObject(&source, added, 1);
            added->SetStatus(status);
            added->SetColor(colour);
        };
        if (mode == 1) {
            addDisplay(*partsB.parts[static_cast<size_t>(best->nBuccalPart)], buccal, false, "BestBuccalScan",
                       BestBuccalColour);
            addDisplay(*partsA.parts[static_cast<size_t>(best->nAddPart)], additional, true, "BestAddScan",
                       BestAddColour);
        } else if (mode == 2) {
            // These status names are the link to ShowPartPairs, which searches for the same
            // prefixes counting from 0. Renaming them or leaving gaps in the numbers would hide
            // parts from it.
            for (int j = 0; j < partsB.Size(); ++j)
                addDisplay(*partsB.parts[static_cast<size_t>(j)], buccal, false, Format("BuccalPart_%d", j),
                           CORVAView::GetPaletteColor(j));
            for (int i = 0; i < partsA.Size(); ++i)
                addDisplay(*partsA.parts[static_cast<size_t>(i)], additional, true, Format("AddPart_%d", i),
                           CORVAView::GetPaletteColor(i));
        }
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Aligning");
    m_MatchTimes.total = Seconds(start);
    return 0;
}

// ---- distances --------------------------------------------------------------------------------

int CORVAJawAlignFunc::RmsNearestDistance(CObjPtCloud& p, CObjPtCloud& q, float radius, float& distance, int& count)
{
    distance = 0.0f;
    count = 0;
    if (radius <= 0.0f || q.GetNumPoints() == 0)
        return 0;
    q.ComputeBoundingBox();
    CORVACloudGrid* grid = q.GetCloudGrid(radius);
    if (!grid)
        return 0;
    count = CountPartners(p, *grid, radius, distance);
    return count;
}

int CORVAJawAlignFunc::RmsNearestDistanceAfterFrame(const CORVAObject& frameSource, CObjPtCloud& p, CObjPtCloud& q,
                                                    float radius, float& distance, int& count)
{
    // Works on a copy, so the caller's p is not moved; q is taken as already being in the target
    // position.
    CObjPtCloud moved(p);
    FrameOf(frameSource).Apply(moved);
    return RmsNearestDistance(moved, q, radius, distance, count);
}

// Writes one signed distance per vertex of the upper meshes, in list order and then vertex order;
// null meshes take no entries. Returns -1 when the lower meshes yield no target or no grid. The
// view vector should have unit length, because radius is used as a length along it.
int CORVAJawAlignFunc::ComputeViewDistances(const std::vector<CObjTriMesh*>& upper,
                                            const std::vector<CObjTriMesh*>& lower, float radius, const float* view,
                                            std::vector<float>& distances)
{
    size_t total = 0;
    for (const CObjTriMesh* mesh : upper)
        if (mesh)
            total += mesh->m_vPoints.size();
    // A vertex whose ray hits nothing keeps what its entry held, which is 0 if the caller passed
    // an empty vector.
    distances.resize(total, 0.0f);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Direction: %f / %f / %f\n", static_cast<double>(view[0]), static_cast<double>(view[1]),
                              static_cast<double>(view[2]));

    std::vector<CObjTriMesh*> targets;
    for (CObjTriMesh* mesh : lower)
        if (mesh)
            targets.push_back(mesh);
    if (targets.empty())
        return -1;
    // Declared at this level because target may point to it until the end. A single lower mesh is
    // used directly, without a merged copy.
    CObjTriMesh merged;
    CObjTriMesh* target = targets.front();
    if (targets.size() > 1) {
        CORVAMeshFunc meshFunc;
        static_cast<CORVABase&>(meshFunc) = *this;
        if (meshFunc.MergeMeshes(targets, merged) != 0)
            return -1;
        target = &merged;
    }
    target->ComputeBoundingBox();
    const float edge = target->GetAverageEdgeLength();
    // Cells follow the mesh resolution; an average edge of 0 gives no usable cell size and ends in
    // -1.
    CORVAMeshGrid* grid = edge > 0.0f ? target->GetMeshGrid(ViewGridFactor * edge) : nullptr;
    if (!grid)
        return -1;

    CORVAApp& app = AppOf(*this);
    const float back[3] = {-view[0], -view[1], -view[2]};
    size_t k = 0;
    for (const CObjTriMesh* mesh : upper) {
        if (!mesh)
            continue;
        for (const CORVAPt& p : mesh->m_vPoints) {
            // No division by 0 is possible: this body runs only if there is a vertex, and then
            // total is at least 1.
            app.SetProgress(static_cast<int>(k * 1000 / total));
            // The ray starts ahead of the vertex and runs back through it, so surfaces on both
            // sides can be found. With radius 5, view (0, 0, 1) and a vertex at z = 2 it starts at
            // z = 7. A hit at z = 4 lies 3 along and gives -2; a hit at z = 1 lies 6 along and
            // gives +1.
            const float start[3] = {p.x + radius * view[0], p.y + radius * view[1], p.z + radius * view[2]};
            int triangle = -1;
            float hit[3];
            const float along = grid->IntersectRay(start, back, triangle, hit, nullptr);
            if (triangle >= 0)
                distances[k] = along - radius;
            // Advances on a miss too, which keeps the entries aligned with the vertices.
            ++k;
        }
    }
    app.SetProgress(0);
    return 0;
}

// ---- pair display -----------------------------------------------------------------------------

void CORVAJawAlignFunc::ShowPartPairs()
{
    if (!m_pDoc)
        return;
    CORVADataStructure& objects = m_pDoc->GetObjects();
    // Collects displays in number order and stops at the first number that is missing or not a
    // mesh, so the position in the vector equals the part number used in the labels.
    auto collect = [&objects](const char* format) {
        std::vector<CObjTriMesh*> found;
        for (int k = 0;; ++k) {
            auto* mesh = dynamic_cast<CObjTriMesh*>(objects.FindByStatus(Format(format, k)));
            if (!mesh)
                break;
            found.push_back(mesh);
        }
        return found;
    };
    const std::vector<CObjTriMesh*> addDisplays = collect("AddPart_%d");
    const std::vector<CObjTriMesh*> buccalDisplays = collect("BuccalPart_%d");
    // This check and the next come before any change of visibility, so without a best pair or its
    // display the scene stays as it is.
    if (!m_BestPair)
        return;
    auto* bestBuccal =
        dynamic_cast<CObjTriMesh*>(objects.FindByStatus("BuccalPart_" + std::to_string(m_BestPair->nBuccalPart)));
    if (!bestBuccal)
        return;
    CORVAJawAlignTools tools = ToolsOf(*this);
    // Turns the view before the right vector is read further down; the sideways shift must follow
    // the new view, not the previous one.
    tools.ViewAlongPart(*bestBuccal);

    // Everything is hidden first, then only the part displays are switched on again, leaving the
    // scans themselves out of the picture.
    for (CORVAObject* o = objects.GetFirst(); o; o = o->GetNext())
        o->SetVisible(0);
    for (size_t k = 0; k < addDisplays.size(); ++k) {
        addDisplays[k]->m_strLabelText = Format("A%d", static_cast<int>(k));
        addDisplays[k]->SetVisible(1);
    }
    for (size_t k = 0; k < buccalDisplays.size(); ++k) {
        buccalDisplays[k]->m_strLabelText = Format("B%d", static_cast<int>(k));
        buccalDisplays[k]->SetVisible(1);
    }

    float extent = 0.0f;
    if (!addDisplays.empty()) {
        float box[6] = {0, 0, 0, 0, 0, 0};
        for (size_t k = 0; k < addDisplays.size(); ++k) {
            float b[6];
            addDisplays[k]->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
            for (int a = 0; a < 3; ++a) {
                // The first box replaces the zeros; otherwise the origin would count as part of
                // the extent. Boxes spanning x from 20 to 30 and 25 to 38 give 18, not 38.
                box[2 * a] = k == 0 ? b[2 * a] : std::min(box[2 * a], b[2 * a]);
                box[2 * a + 1] = k == 0 ? b[2 * a + 1] : std::max(box[2 * a + 1], b[2 * a + 1]);
            }
        }
        extent = std::max({box[1] - box[0], box[3] - box[2], box[5] - box[4]});
    }
    // The x axis stands in when there is no active view.
    float right[3] = {1.0f, 0.0f, 0.0f};
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetOpenGL().GetRightVector(right);
    // A pure translation: the buccal parts move sideways together and keep their arrangement. An
    // extent of 10 moves them by 12 along a unit right vector, further than the additional parts'
    // largest box side. Without additional displays the extent is 0 and nothing moves.
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float shift[3] = {right[0] * PairShiftFactor * extent, right[1] * PairShiftFactor * extent,
                            right[2] * PairShiftFactor * extent};
    const CORVAScanTransform move(identity, shift);
    for (CObjTriMesh* display : buccalDisplays)
        move.Apply(*display);
    m_pDoc->UpdateAllViews(1);
}

// ---- report -----------------------------------------------------------------------------------

std::vector<std::string> CORVAJawAlignFunc::PairReportLines() const
{
    std::vector<std::string> lines;
    char text[256];
    lines.emplace_back("********************** Relevant pairs ********************************\n");
    // The leading number is the position among the recorded pairs, not a pair index: combinations
    // rejected during matching have no record and leave no gap.
    for (size_t k = 0; k < m_PartPairs.size(); ++k) {
        const PartPairRecord& pair = m_PartPairs[k];
        std::snprintf(text, sizeof text, "%d: Additional part %d, buccal part %d, cor pts = %d, avgDist = %f\n",
                      static_cast<int>(k), pair.nAddPart, pair.nBuccalPart, pair.nCorPts,
                      static_cast<double>(pair.fAvgDist));
        lines.emplace_back(text);
    }
    lines.emplace_back("\n************************   Best Pair   *******************************\n");
    if (m_BestPair) {
        std::snprintf(text, sizeof text, "*** Additional part %d, buccal part %d, cor pts = %d, avgDist = %f\n",
                      m_BestPair->nAddPart, m_BestPair->nBuccalPart, m_BestPair->nCorPts,
                      static_cast<double>(m_BestPair->fAvgDist));
        lines.emplace_back(text);
    } else {
        lines.emplace_back("*** No pair of parts qualified\n");
    }
    lines.emplace_back("***********************************************************************\n");
    return lines;
}
