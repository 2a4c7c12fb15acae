// Connector correction levels: the two glue ladders and one glue attempt.
// Level 0 glues the connector as designed; every further level corrects or
// rebuilds it another way. Each correction starts from the connector as the
// ladder received it, never from the previous level's result.

#include <string>

#include "core/CORVAMonitor.h"
#include "objects/CObjTriMesh.h"
#include "restorations/crownbridge/CTovak_GlueTool.h"

namespace {

// Meridians widened on each side of a corrupt run before interpolating.
constexpr int CorruptWidening = 3;

void LogFailedCorrection(CORVAMonitor* monitor, int level)
{
    if (monitor)
        monitor->LogFormat("Level %d: correction of connector FAILED\n", level);
}

}   // namespace

// Target is assigned only after GlueConnector has succeeded, so the ladder can go on to another
// level after a -1. Either element may be null, depending on the level.
int CTovak_GlueTool::GlueConnectorAtLevel(CObjTriMesh& target, CObjTriMesh& connector, CObjTriMesh* elementA,
                                          CObjTriMesh* elementB, uint8_t clawRing, int level)
{
    const std::string prefix = "Level " + std::to_string(level) + ": ";
    CObjTriMesh clawed;
    CObjTriMesh* glued = &connector;
    if (clawRing == 1) {
        if (BuildClawRing(connector, target, clawed) < 0) {
            if (m_pMonitor)
                m_pMonitor->Log(prefix + "adding claw ring FAILED\n");
            return -1;
        }
        // The claw ring goes into a mesh local to this call, so the next level can still start
        // from the caller's connector without a ring.
        glued = &clawed;
    }
    CObjTriMesh result;
    if (GlueConnector(target, elementA, elementB, *glued, result) < 0) {
        if (m_pMonitor)
            m_pMonitor->Log(prefix + "glueing connector FAILED\n");
        return -1;
    }
    target = result;
    if (m_pMonitor)
        m_pMonitor->Log(prefix + "glueing connector: SUCCESS!\n");
    return 0;
}

namespace {

// The levels both ladders share; connected units differ in the elements the
// attempts of levels 0, 4 and 5 see and in the level-3 remeshing.
struct LadderRun {
    CTovak_GlueTool& tool;
    CORVAApp* app;
    CORVAMonitor* monitor;
    CObjTriMesh& target;
    CObjTriMesh& connector;
    CObjTriMesh& elementA;
    CObjTriMesh& elementB;
    float cylinderArea;
    // Shared with the caller by reference, because the count runs on across all connectors of the
    // bridge.
    int& progress;
    int total;
    // Receives the level that succeeded, or -1 when all of them failed; it is not touched in
    // between.
    int& level;
    bool connected;

    // A correction or attempt, its own progress kept inside the current step
    // (level 5 has no step of its own: the counter is through).
    template <class Step>
    int InStep(Step step, int steps = 1)
    {
        // The span lives until the step has returned, so progress reported inside the step falls
        // between progress and progress + steps. The counter itself stays put and Run advances it.
        // With steps 0 the stretch has no length.
        const CTovak_GlueTool::GlueStepSpan span(app, progress, total, steps);
        return step();
    }

    // Tries the levels in order and stops at the first success. A run spends six progress steps
    // whichever level it ends at: one at the start, one after each failed level from 0 to 4, and
    // the remainder in Reached. Success at level 2, for example, has spent 3 steps and adds 3.
    // GetGlueProgressTotal relies on this sum.
    int Run()
    {
        if (monitor)
            monitor->Log(connected ? "\nGlueing for connected elements\n" : "\nGlueing for separated elements\n");
        tool.AdvanceGlueProgress(progress, 1, total);
        // Separated units pass null elements to their glue attempts. Levels 1 and 2 pass null for
        // connected units as well.
        CObjTriMesh* a = connected ? &elementA : nullptr;
        CObjTriMesh* b = connected ? &elementB : nullptr;

        if (InStep([&] { return tool.GlueConnectorAtLevel(target, connector, a, b, 1, 0); }) == 0)
            return Reached(0, 5);
        tool.AdvanceGlueProgress(progress, 1, total);

        CObjTriMesh scratch;
        // The glue attempt runs only if the correction succeeded. A failed correction is logged
        // here, a failed attempt inside GlueConnectorAtLevel, and both fall through to the next
        // level.
        if (InStep([&] { return tool.RemeshConnectorEnds(connector, scratch); }) < 0)
            LogFailedCorrection(monitor, 1);
        else if (InStep([&] { return tool.GlueConnectorAtLevel(target, scratch, nullptr, nullptr, 1, 1); }) == 0)
            return Reached(1, 4);
        tool.AdvanceGlueProgress(progress, 1, total);

        if (InStep([&] { return tool.InterpolateCorruptMeridians(connector, CorruptWidening, scratch); }) < 0)
            LogFailedCorrection(monitor, 2);
        else if (InStep([&] { return tool.GlueConnectorAtLevel(target, scratch, nullptr, nullptr, 1, 2); }) == 0)
            return Reached(2, 3);
        tool.AdvanceGlueProgress(progress, 1, total);

        // No glue attempt follows at this level: the remeshing yields the finished bridge and
        // writes it to target itself.
        if (InStep([&] { return RemeshLocally(scratch) ? 0 : -1; }) == 0)
            return Reached(3, 2);
        LogFailedCorrection(monitor, 3);
        tool.AdvanceGlueProgress(progress, 1, total);

        // Levels 4 and 5 build a new connector in scratch and glue it with clawRing 0, so no claw
        // ring is added to it.
        if (InStep([&] { return tool.BuildConnectorFromEntryCurves(connector, elementA, elementB, scratch); }) < 0)
            LogFailedCorrection(monitor, 4);
        else if (InStep([&] { return tool.GlueConnectorAtLevel(target, scratch, a, b, 0, 4); }) == 0)
            return Reached(4, 1);
        tool.AdvanceGlueProgress(progress, 1, total);

        auto cylinder = [&] {
            return tool.BuildCylinderConnectorMesh(connector, elementA, elementB, cylinderArea, scratch);
        };
        if (InStep(cylinder, 0) < 0) {
            LogFailedCorrection(monitor, 5);
            level = -1;
            return -1;
        }
        if (InStep([&] { return tool.GlueConnectorAtLevel(target, scratch, a, b, 0, 5); }, 0) == 0) {
            level = 5;
            return 0;
        }
        level = -1;
        return -1;
    }

    // Connected units form one surface, so the elements are needed to find where the connector
    // enters it; separated ones are split again from target itself. Target is replaced only when
    // the remeshing succeeded.
    bool RemeshLocally(CObjTriMesh& scratch)
    {
        if (!connected)
            return tool.LocalRemeshingOfParts(target, connector) == 0;
        scratch.Clear();
        if (tool.LocalRemeshingUnited(target, connector, elementA, elementB, scratch) < 0)
            return false;
        target = scratch;
        return true;
    }

    int Reached(int reached, int rest)
    {
        tool.AdvanceGlueProgress(progress, rest, total);
        level = reached;
        return 0;
    }
};

}   // namespace

int CTovak_GlueTool::GlueConnectorSeparated(CObjTriMesh& target, CObjTriMesh& connector, CObjTriMesh& elementA,
                                            CObjTriMesh& elementB, float cylinderArea, int& progress, int total,
                                            int& level)
{
    LadderRun run{*this,    m_pApp,       m_pMonitor, target, connector, elementA,
                  elementB, cylinderArea, progress,   total,  level,     false};
    return run.Run();
}

int CTovak_GlueTool::GlueConnectorConnected(CObjTriMesh& target, CObjTriMesh& connector, CObjTriMesh& elementA,
                                            CObjTriMesh& elementB, float cylinderArea, int& progress, int total,
                                            int& level)
{
    LadderRun run{*this,    m_pApp,       m_pMonitor, target, connector, elementA,
                  elementB, cylinderArea, progress,   total,  level,     true};
    return run.Run();
}
