// Bridge glue pipeline: the ordered bridge elements become one surface. The
// neighbour test keeps every unit's outer surface out of the next crown's
// cavity; each crown is closed by stitching its cement layer to its coping;
// the units are united one after another and every connector is glued
// between the last two through the correction levels, unless the units
// already overlap over more than the minimum connector area.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "mesh/repair/CORVARepairMesh.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"
#include "restorations/crownbridge/CTovak_Tools.h"
#include "volume/booleans/CORVAGlueing.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void ShowStatus(CORVAApp* app, const std::string& text)
{
    if (app)
        app->SetStatusText(text, 0);
}

std::string Format(const char* format, int a, int b = 0)
{
    char text[128];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

bool IsOuterSurface(int kind) { return kind == TOVAKSHAPETYPE_COPING || kind == TOVAKSHAPETYPE_PONTIC; }

// The partner of position i in the neighbour test, or -1 for none.
int NeighbourPartner(const std::vector<int>& kinds, int i)
{
    // The usual order is cement, coping, connector, cement, coping, with a pontic standing in
    // place of a cement and coping pair. A partner always lies further along, so no pair is tested
    // twice.
    const int n = static_cast<int>(kinds.size());
    const int kind = kinds[static_cast<size_t>(i)];
    if (IsOuterSurface(kind)) {
        // Skips the connector. In cement, coping, connector, cement, coping the coping at 1 meets
        // the cement at 3. A pontic in that place has no cement layer and gives -1.
        const int j = i + 2;
        return j < n && kinds[static_cast<size_t>(j)] != TOVAKSHAPETYPE_PONTIC ? j : -1;
    }
    if (kind == TOVAKSHAPETYPE_CEMENT) {
        if (i + 3 >= n)
            return -1;
        // The reverse direction: the cement at 0 finds another cement at 3 and takes the coping
        // behind it at 4. If a pontic stands at 3, it is the partner itself.
        const int j = kinds[static_cast<size_t>(i + 3)] == TOVAKSHAPETYPE_CEMENT ? i + 4 : i + 3;
        return j < n ? j : -1;
    }
    return -1;
}

}   // namespace

int CTovak_GlueTool::GetGlueProgressTotal(const std::vector<int>& kinds)
{
    int connectors = 0;
    int cements = 0;
    for (int kind : kinds) {
        connectors += kind == TOVAKSHAPETYPE_CONNECTOR ? 1 : 0;
        cements += kind == TOVAKSHAPETYPE_CEMENT ? 1 : 0;
    }
    // A connector costs one step for uniting its crown and six in the ladder, a cement one for its
    // stitching; the two extra steps are the start and the final self-intersection check. Cement,
    // coping, connector, cement, coping gives 7 + 2 + 2 = 11.
    return 7 * connectors + cements + 2;
}

int CTovak_GlueTool::GluePermille(int counter, int total)
{
    // A total of 0 gives 0 instead of a division by zero. Otherwise the fraction is cut off: 3 of
    // 11 steps gives 272.
    if (total <= 0)
        return 0;
    // Units united without a connector between them take steps the total
    // does not count; the bar stops at its end.
    return std::min(1000, static_cast<int>(static_cast<float>(counter) * 1000.0f / static_cast<float>(total)));
}

// Opens a progress range for nested work, from the current counter to counter + steps. Moving the
// counter is left to AdvanceGlueProgress. Without an application m_stage stays empty.
CTovak_GlueTool::GlueStepSpan::GlueStepSpan(CORVAApp* app, int counter, int total, int steps)
{
    if (app)
        m_stage.emplace(app, GluePermille(counter, total), GluePermille(counter + steps, total));
}

void CTovak_GlueTool::AdvanceGlueProgress(int& counter, int step, int total)
{
    counter += step;
    if (m_pApp)
        m_pApp->SetProgress(GluePermille(counter, total));
}

// Makes the closed surface of one crown: the coping forms the outside and the cement, turned over
// in a copy, the inside. The coping keeps its triangles, but their tags are overwritten. Both
// meshes must have layout 0. A failure returns -1, possibly with a half-built result.
int CTovak_GlueTool::GlueCementToCoping(CObjTriMesh& cement, CObjTriMesh& coping, CObjTriMesh& result)
{
    if (GetShapeMeshLayout(cement) != 0 || GetShapeMeshLayout(coping) != 0)
        return -1;
    CORVAMeshFunc meshFunc;
    CObjTriMesh inverted = cement;
    if (meshFunc.InvertOrientation(inverted) < 0)
        return -1;

    // The coping's last ring band (two triangles per meridian) goes, so that
    // the stitched band takes its place.
    const int M = CTovak_Tools::GetMeridianCount(coping);
    const int triangles = coping.GetNumTriangles();
    // Without this check a coping of one band or less would lose all its triangles.
    if (M < 1 || triangles <= 2 * M)
        return -1;
    // Relies on the last band being stored at the end of the triangle list. With M = 100 and 5000
    // triangles, 4800 to 4999 get tag -1 and are left out of the copy.
    for (int t = 0; t < triangles; ++t)
        coping.m_vTriangles[static_cast<size_t>(t)].tag = t < triangles - 2 * M ? 0 : -1;
    result.Clear();
    coping.CopyWithoutDeletedTriangles(result);
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    result.UpdateNormals();

    CORVAStitchMeshes stitch;
    stitch.RefineBand = false;
    if (stitch.StitchBorders(inverted, result) != 0)
        return -1;
    result.ComputeBoundingBox();
    result.RebuildMeshEdges();
    result.UpdateNormals();
    return 0;
}

// Returns 0 with the whole bridge in result, or -1 at the first step that fails, when result may
// hold a partial bridge. It needs at least two elements, none null, and one kind per element. A 0
// can come with selfIntersects set to 1, which is a warning and not a failure.
int CTovak_GlueTool::GlueBridge(std::vector<CObjTriMesh*>& elements, std::vector<int>& kinds, float minArea,
                                CObjTriMesh& result, uint8_t& selfIntersects, GlueBridgeReport* report)
{
    m_bCheckSelfIntersection = 1;
    selfIntersects = 0;
    const int n = static_cast<int>(elements.size());
    if (n < 2 || kinds.size() != elements.size())
        return -1;
    for (const CObjTriMesh* element : elements)
        if (!element)
            return -1;

    const int total = GetGlueProgressTotal(kinds);
    int connectorCount = 0;
    for (int kind : kinds)
        connectorCount += kind == TOVAKSHAPETYPE_CONNECTOR ? 1 : 0;
    std::vector<std::string> status(static_cast<size_t>(connectorCount));
    // Stays -1 for a connector that no ladder has glued, which includes those ignored because the
    // units overlap enough.
    std::vector<int> levels(static_cast<size_t>(connectorCount), -1);
    GlueBridgeReport scratchReport;
    GlueBridgeReport& stats = report ? *report : scratchReport;
    stats = GlueBridgeReport{};
    auto publish = [&]() {
        stats.connectorStatus = status;
        stats.connectorLevels = levels;
    };
    // Failures past this point go through here, so that the report shows how far the connectors
    // came and the bar is reset.
    auto fail = [&]() {
        publish();
        if (m_pApp)
            m_pApp->SetProgress(0);
        return -1;
    };
    int progress = 0;
    AdvanceGlueProgress(progress, 1, total);
    ShowStatus(m_pApp, "Intersecting meshes...");

    Clock::time_point stage = Clock::now();
    // The neighbour tests all run before the first union, while the units are still separate
    // meshes. A result other than 0 stops the whole run.
    for (int i = 0; i < n; ++i) {
        const int j = NeighbourPartner(kinds, i);
        if (j < 0)
            continue;
        if (m_pMonitor)
            m_pMonitor->LogFormat("Intersecting\n  mesh %s with\n  mesh %s\n",
                                  elements[static_cast<size_t>(i)]->GetName().c_str(),
                                  elements[static_cast<size_t>(j)]->GetName().c_str());
        if (FindMutualIntersections(*elements[static_cast<size_t>(i)], *elements[static_cast<size_t>(j)], nullptr) !=
            0) {
            stats.secondsNeighbourTest = SecondsSince(stage);
            return fail();
        }
    }
    stats.secondsNeighbourTest = SecondsSince(stage);

    result.Clear();
    CObjTriMesh crown;
    CObjTriMesh* connector = nullptr;
    int c = 0;
    for (int i = 0; i < n; ++i) {
        const int kind = kinds[static_cast<size_t>(i)];
        if (kind == TOVAKSHAPETYPE_CONNECTOR) {
            connector = elements[static_cast<size_t>(i)];
            ++c;
            continue;
        }
        CObjTriMesh* unit = nullptr;
        CObjTriMesh* outer = nullptr;
        if (kind == TOVAKSHAPETYPE_PONTIC) {
            unit = outer = elements[static_cast<size_t>(i)];
        } else if (kind == TOVAKSHAPETYPE_CEMENT) {
            AdvanceGlueProgress(progress, 1, total);
            ShowStatus(m_pApp, Format("Glueing cement %d with coping %d...", i + 1, i + 2));
            stage = Clock::now();
            // A cement needs its coping right behind it.
            const bool paired = i + 1 < n && kinds[static_cast<size_t>(i + 1)] == TOVAKSHAPETYPE_COPING;
            int glued = -1;
            if (paired) {
                const GlueStepSpan span(m_pApp, progress, total);
                glued = GlueCementToCoping(*elements[static_cast<size_t>(i)], *elements[static_cast<size_t>(i + 1)],
                                           crown);
            }
            stats.secondsCrowns += SecondsSince(stage);
            if (glued < 0) {
                if (m_pMonitor)
                    m_pMonitor->Log(Format("Glueing cement %d with coping %d failed!\n", i + 1, i + 2));
                return fail();
            }
            // The unit is the closed crown that gets united, outer the coping element alone, which
            // the ladder uses to find where the connector enters. The crown mesh can be reused for
            // the next cement, because result holds its own copy or union by then.
            unit = &crown;
            outer = elements[static_cast<size_t>(i + 1)];
            // The coping has been used up with its cement. If the loop met it as an element of its
            // own, it would end in the failure branch below.
            ++i;
        } else {
            // A coping without its cement, or an element of no known kind,
            // closes no unit: glueing it would leave the surface open.
            if (m_pMonitor)
                m_pMonitor->LogFormat("Element %d (%s) belongs to no crown, glueing failed!\n", i + 1,
                                      elements[static_cast<size_t>(i)]->GetName().c_str());
            return fail();
        }

        // The first unit has nothing to be united with. A connector in front of it is dropped but
        // stays counted in c.
        if (result.GetNumTriangles() == 0) {
            result = *unit;
            connector = nullptr;
            continue;
        }

        AdvanceGlueProgress(progress, 1, total);
        ShowStatus(m_pApp, Format("Uniting crown %d...", c));
        stage = Clock::now();
        std::vector<CObjPtCloud> curves;
        {
            // The union writes into result, which is cleared first, so its input has to be a copy.
            const CObjTriMesh bridgeSoFar = result;
            // The union leaves the result as it was when it fails: empty
            // tells the failure apart from a union that added nothing.
            result.Clear();
            const GlueStepSpan span(m_pApp, progress, total);
            CORVAGlueing glueing;
            glueing.MergeAlongIntersection(result, bridgeSoFar, *unit);
            glueing.GetIntersectionCurves(curves);
        }
        if (result.GetNumTriangles() == 0) {
            stats.secondsUnions += SecondsSince(stage);
            if (m_pMonitor)
                m_pMonitor->LogFormat("Uniting crown %d failed!\n", c);
            return fail();
        }
        CORVAMeshFunc meshFunc;
        // Without intersection curves the two units are still separate bodies, and the separated
        // ladder needs to find both in result.
        if (!curves.empty())
            meshFunc.RemoveOutlierParts(result, result, -1);
        result.ComputeBoundingBox();
        CORVAPtCloudFunc cloudFunc;
        float area = 0.0f;
        for (const CObjPtCloud& curve : curves)
            area += cloudFunc.EstimateEnclosedArea(curve);
        stats.secondsUnions += SecondsSince(stage);
        if (m_pMonitor)
            m_pMonitor->LogFormat("area = %f mm², min area = %f mm²\n", static_cast<double>(area),
                                  static_cast<double>(minArea));

        if (!connector) {
            // Two units in a row with no connector between them stay united
            // as they are.
            continue;
        }
        const size_t k = static_cast<size_t>(c - 1);
        // The areas of all curves count together: curves of 3 and 4 mm² against a minimum of 6 mm²
        // make the connector superfluous. An area equal to the minimum still gets the connector.
        if (area > minArea) {
            if (m_pMonitor)
                m_pMonitor->Log("Connector ignored!\n");
            // These are the six steps the ladder would have taken.
            AdvanceGlueProgress(progress, 6, total);
            status[k] = "ignored";
            connector = nullptr;
            continue;
        }
        // For a crown i already stands on the coping, one past its cement, hence the extra 1. In
        // cement, coping, connector, cement, coping that is 4 - 1 - 2 = 1, the first coping. With
        // a pontic at 3 instead, 3 - 0 - 2 gives 1 as well.
        const int previousIndex = i - (kind == TOVAKSHAPETYPE_CEMENT ? 1 : 0) - 2;
        if (previousIndex < 0 || !IsOuterSurface(kinds[static_cast<size_t>(previousIndex)])) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Glueing connector %d failed!\n", c);
            return fail();
        }
        ShowStatus(m_pApp, Format("Glueing connector %d/%d...", c, connectorCount));
        stage = Clock::now();
        CObjTriMesh& previous = *elements[static_cast<size_t>(previousIndex)];
        int glued = -1;
        // Curves at this point mean that the units overlap, but by too little area. The minimum
        // area also becomes the cylinder area of level 5.
        if (!curves.empty()) {
            status[k] = "connected";
            glued = GlueConnectorConnected(result, *connector, previous, *outer, minArea, progress, total, levels[k]);
        } else {
            status[k] = "separated";
            glued = GlueConnectorSeparated(result, *connector, previous, *outer, minArea, progress, total, levels[k]);
        }
        stats.secondsConnectors += SecondsSince(stage);
        connector = nullptr;
        if (glued < 0) {
            if (m_pMonitor)
                m_pMonitor->LogFormat("Glueing connector %d failed!\n", c);
            return fail();
        }
    }

    for (int k = 0; k < connectorCount; ++k) {
        if (m_pMonitor)
            m_pMonitor->Log(Format("Glueing connector %d: ", k) + status[static_cast<size_t>(k)] +
                            Format(", level %d\n", levels[static_cast<size_t>(k)]));
    }

    AdvanceGlueProgress(progress, 1, total);
    ShowStatus(m_pApp, "Checking self-intersection...");
    stage = Clock::now();
    int crossings = 0;
    {
        const GlueStepSpan span(m_pApp, progress, total);
        CORVARepairMesh repair;
        repair.RemoveSelfIntersections(result, result, -1);
        result.ComputeBoundingBox();
        // Searches after the repair, so the flag describes the surface that is handed back.
        crossings = CORVAMeshFunc().FindSelfIntersections(result, nullptr);
    }
    // A search that could not run counts as intersecting: the caller warns.
    if (crossings != 0) {
        if (m_pMonitor)
            m_pMonitor->Log("Found self-intersection in final surface\n");
        selfIntersects = 1;
    } else if (m_pMonitor) {
        m_pMonitor->Log("No self-intersection in final surface\n");
    }
    stats.secondsRepair = SecondsSince(stage);
    publish();
    if (m_pApp)
        m_pApp->SetProgress(0);
    return 0;
}
