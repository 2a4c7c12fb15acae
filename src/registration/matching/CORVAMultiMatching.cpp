/*
 * Registers several overlapping scans at once and swaps the document's objects for moved copies.
 * MatchObjects and MatchScans turn the kinds that need it into temporary clouds and pass them to
 * MatchWorking, which puts the fixed object first and runs UniversalMatching. That loop searches
 * pairs, groups objects into parts, adjusts the parts and tests convergence, first with a wide
 * radius and then a narrow one. The resulting transforms belong to the stored coordinates of the
 * originals, so the copies are built from the originals and the temporaries are gone by then. The
 * steps share settings and m_vReplacements through members, so one instance serves one run at a
 * time.
 */
#include "registration/matching/CORVAMultiMatching.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/CFloatHistogram.h"
#include "core/CMathFloatVector.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "fitting/CConvCheck.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"
#include "registration/matching/CORVAMultiMatchingData.h"

namespace {

// p' = R·p + t with R row by row.
void Apply(const float* R, const float* t, float x, float y, float z, float* out)
{
    // A null t means no shift, which is how directions such as normals are turned. With R a
    // quarter turn about z and t = (10, 0, 0), the point (1, 0, 0) goes to (10, 1, 0), while the
    // normal (1, 0, 0) goes to (0, 1, 0). The source coordinates come by value, so out may
    // overwrite them, but it must not overlap R or t.
    out[0] = R[0] * x + R[1] * y + R[2] * z + (t ? t[0] : 0.0f);
    out[1] = R[3] * x + R[4] * y + R[5] * z + (t ? t[1] : 0.0f);
    out[2] = R[6] * x + R[7] * y + R[8] * z + (t ? t[2] : 0.0f);
}

}   // namespace

CORVAMultiMatching::CORVAMultiMatching() = default;

CORVAMultiMatching::~CORVAMultiMatching() = default;

// Fields in order: total, then minimum, maximum, inRow and tolerance, each as a pair for level 1
// and level 2. total bounds the iterations of both levels together. For precisions 1 to 3 it
// equals the sum of the two maxima, for example 250 + 250 = 500.
CORVAMultiMatching::LevelSchedule CORVAMultiMatching::GetLevelSchedule(int32_t precision)
{
    switch (precision) {
    case 1:
        return {200, {5, 40}, {100, 100}, {5, 40}, {0.001f, 0.001f}};
    case 2:
        return {500, {20, 20}, {250, 250}, {10, 10}, {0.0002f, 0.00002f}};
    case 3:
        return {1000, {20, 20}, {500, 500}, {20, 20}, {0.00001f, 0.00001f}};
    default:
        // Here total is 20 while the two maxima add up to 40, so the loop count is the tighter
        // bound and ends the run.
        return {20, {20, 20}, {20, 20}, {20, 20}, {0.01f, 0.01f}};
    }
}

void CORVAMultiMatching::SetStatusText(const std::string& text)
{
    // Falls back to the current application when m_pApp is not set; one of the two must exist,
    // because the pointer is used at once.
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    app->SetStatusText(text, 0);
}

void CORVAMultiMatching::LogAlways(const char* text)
{
    if (!m_pMonitor)
        return;
    // The flag is forced on for this one line and then put back, so a run with logging switched
    // off stays quiet afterwards.
    const bool was = m_pMonitor->m_bLogging;
    m_pMonitor->m_bLogging = true;
    m_pMonitor->Log(text);
    m_pMonitor->m_bLogging = was;
}

// Runs after BuildParts, whose return value is `parts`. Each part is solved on its own pair matrix
// and its update is applied at once; the pairs themselves stay as they are until the next
// FindCorrespondences.
void CORVAMultiMatching::AdjustAllParts(CORVAMultiMatchingData& data, float& average, int32_t parts)
{
    float sum = 0.0f;
    for (int32_t j = 0; j < parts; ++j) {
        const auto members = static_cast<int>(data.m_vParts[static_cast<size_t>(j)].m_vMembers.size());
        // Six values per member except the first, which does not move: a part of 4 objects gets 18
        // parameters.
        CMathFloatVector parameters(6 * (members - 1));
        sum += m_Adjustment.AdjustPartTransforms(data.GetPartMatrix(j), parameters, &data.GetPartLocks(j));
        data.ApplyUpdate(j, parameters);
    }
    // Plain mean over the parts, not weighted by their size or pair count: distances 0.1 and 0.3
    // give 0.2 even if one part holds far more pairs. This is the value the convergence check
    // sees.
    average = parts > 0 ? sum / static_cast<float>(parts) : 0.0f;
    if (!m_bLog)
        return;
    if (m_pMonitor)
        m_pMonitor->LogFormat("Resulting average point distance: %f\n", static_cast<double>(average));
    // Large enough for any finite float: the biggest prints 39 digits, a point and 6 decimals,
    // which with the words and the newline makes 71 characters.
    char text[96];
    std::snprintf(text, sizeof text, "Average point distance: %f\n", static_cast<double>(average));
    SetStatusText(text);
}

// Each pass depends on the one before: the adjustment moves the samples, and the next search pairs
// them anew from there. Running out of iterations counts as success just like convergence, so 0
// does not prove that the tolerance was reached.
int32_t CORVAMultiMatching::UniversalMatching(const std::vector<CORVAObject*>& objects, float searchFactor,
                                              float normalFactor, int32_t sampleCount, int32_t precision,
                                              int32_t minPairs, bool show, bool log, float* transforms,
                                              float& avgDistance, int32_t& avgPairs)
{
    CORVAMultiMatchingData data;
    CConvCheck check;
    m_fSearchFactor = searchFactor;
    m_bLog = log;
    // The adjustment object keeps its own log flag, which has to be set before AdjustAllParts
    // first uses it.
    m_Adjustment.m_bLog = log;
    const LevelSchedule schedule = GetLevelSchedule(precision);
    check.Init(schedule.minimum[0], schedule.maximum[0], schedule.inRow[0], schedule.tolerance[0], log, false);
    if (log && m_pMonitor) {
        m_pMonitor->Log("\n*******  Universal Matching\n\n");
        m_pMonitor->Log(normalFactor < 0.0f ? "*** Preparing clouds with normals\n" : "*** Preparing clouds\n");
    }
    SetStatusText("Preparing clouds...");
    data.Prepare(objects, normalFactor, sampleCount, minPairs, log);
    SetStatusText("Matching...");

    m_nLevel = 1;
    if (log && m_pMonitor)
        m_pMonitor->Log("\n--- Level 1 ---\n");
    data.SetSearchRadii(searchFactor);
    if (show)
        data.ShowSamplePoints();
    for (int32_t i = 0; i < schedule.total; ++i) {
        if (log && m_pMonitor)
            m_pMonitor->LogFormat("\n*** Iteration %d:\n", i);
        // Pairs come first, since BuildParts groups objects by the pairs just found, and
        // AdjustAllParts then works on those parts.
        avgPairs = data.FindCorrespondences(m_bSingleProjections);
        if (i == 0)
            data.LogProjections();
        const int32_t parts = data.BuildParts();
        if (i == 0)
            data.LogParts();
        // Can happen in any iteration, not just the first. Moves made by earlier iterations are
        // then dropped: transforms stays unwritten, and avgDistance keeps the value of the last
        // completed adjustment, or the caller's own if there was none.
        if (parts == 0) {
            LogAlways("JUST SINGLE OBJECTS, NO MATCHING!!!!\n");
            SetStatusText("Ready");
            return kNothingToMatch;
        }
        if (log && m_pMonitor)
            m_pMonitor->LogFormat("Average number of corresponding pairs: %d\n", avgPairs);
        AdjustAllParts(data, avgDistance, parts);
        if (show)
            data.ShowSamplePoints();
        // A result of 0 ends the current level. The first time it opens level 2, the second time
        // it leaves the loop with m_nLevel at 3; a run stopped by the iteration total ends with a
        // lower value.
        if (check.Check(avgDistance) == 0) {
            ++m_nLevel;
            if (m_nLevel == 2) {
                if (log && m_pMonitor)
                    m_pMonitor->Log("\n--- Level 2 ---\n");
                check.Init(schedule.minimum[1], schedule.maximum[1], schedule.inRow[1], schedule.tolerance[1], log,
                           false);
                // Takes effect with the next search. With a target spacing of 0.5 and a
                // searchFactor of 4, the radius drops from 2.0 to 0.5. The samples keep the
                // positions reached in level 1.
                data.SetSearchRadii(1.0f);
            } else {
                break;
            }
        }
    }
    if (transforms)
        data.GetTransforms(transforms);
    SetStatusText("Ready");
    return 0;
}

// Also used after a failed run, so that objects hidden by MatchWorking reappear. No earlier state
// is remembered: every non-null object ends up visible.
void CORVAMultiMatching::RestoreVisibility(const std::vector<CORVAObject*>& objects)
{
    for (CORVAObject* object : objects)
        if (object)
            object->SetVisible(1);
    if (m_pView) {
        m_pView->ClearMarkerPoints();
        m_pView->ClearMarkerLines();
        m_pView->RedrawNow();
    }
}

namespace {

// `working` becomes `objects` with every object of `kind` replaced by a cloud
// made from it by `convert`; the clouds also go to `temporaries`, which own them.
template <class Convert>
void ReplaceByClouds(const std::vector<CORVAObject*>& objects, int kind, std::vector<CORVAObject*>& working,
                     std::vector<CORVAObject*>& temporaries, Convert convert)
{
    // Only `working` is emptied; `temporaries` is appended to. Null entries are passed on as null,
    // so index i in `working` still means object i of the list, which MatchWorking relies on.
    working.clear();
    for (CORVAObject* object : objects) {
        if (object && object->GetKind() == kind) {
            auto* copy = new CObjPtCloud;
            convert(*object, *copy);
            // The copy stands in for the object during matching, so it needs the same lock bits;
            // without this line the locks of a converted object would be lost. Set after convert,
            // so that the conversion cannot overwrite it.
            copy->m_nScanGridSize = object->m_nScanGridSize;
            temporaries.push_back(copy);
            working.push_back(copy);
        } else {
            working.push_back(object);
        }
    }
}

}   // namespace

void CORVAMultiMatching::ConvertPointClouds(const std::vector<CORVAObject*>& objects,
                                            std::vector<CORVAObject*>& working, std::vector<CORVAObject*>& temporaries)
{
    ReplaceByClouds(objects, kindPointCloud, working, temporaries, [](CORVAObject& object, CObjPtCloud& copy) {
        // The cast holds because ReplaceByClouds calls this only for objects whose kind has been
        // compared.
        CORVAEditFunc().ConvertPointCloudToPtCloud(static_cast<CObjPointCloud&>(object), copy);
    });
}

void CORVAMultiMatching::ConvertMeshes(const std::vector<CORVAObject*>& objects, std::vector<CORVAObject*>& working,
                                       std::vector<CORVAObject*>& temporaries)
{
    ReplaceByClouds(objects, kindTriMesh, working, temporaries, [](CORVAObject& object, CObjPtCloud& copy) {
        CORVAEditFunc().CopyMeshPointsToCloud(static_cast<CObjTriMesh&>(object), copy);
    });
}

int32_t CORVAMultiMatching::MatchObjects(const std::vector<CORVAObject*>& objects, float searchFactor,
                                         float normalFactor, int32_t sampleCount, int32_t precision, int32_t minPairs,
                                         int32_t fixedIndex)
{
    std::vector<CORVAObject*> working, temporaries;
    // Sized before the argument test, so that even a refused call leaves one null entry per object
    // and nothing from an earlier run.
    m_vReplacements.assign(objects.size(), nullptr);
    if (objects.size() < 2 || fixedIndex < 0 || fixedIndex >= static_cast<int32_t>(objects.size()))
        return kNothingToMatch;
    // Opened only once the arguments are accepted, so a refused call leaves no empty step behind.
    // A run that later finds no pairs has already opened it.
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Matching");
    orvena::platform::WaitCursor wait;
    if (m_pMonitor)
        m_pMonitor->Log(m_bSingleProjections ? "\n***Matching using single projections\n"
                                             : "\n***Matching using multiple projections\n");
    ConvertPointClouds(objects, working, temporaries);
    return MatchWorking(objects, working, temporaries, searchFactor, normalFactor, sampleCount, precision, minPairs,
                        fixedIndex);
}

int32_t CORVAMultiMatching::MatchScans(const std::vector<CORVAObject*>& objects, float searchFactor, float normalFactor,
                                       int32_t sampleCount, int32_t precision, int32_t minPairs, int32_t fixedIndex)
{
    std::vector<CORVAObject*> working, temporaries;
    m_vReplacements.assign(objects.size(), nullptr);
    if (objects.size() < 2 || fixedIndex < 0 || fixedIndex >= static_cast<int32_t>(objects.size()))
        return kNothingToMatch;
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Matching");
    orvena::platform::WaitCursor wait;
    if (m_pMonitor)
        m_pMonitor->Log(m_bSingleProjections ? "\n***Matching using single projections\n"
                                             : "\n***Matching using multiple projections\n");
    ConvertMeshes(objects, working, temporaries);
    // Judged after the conversion, when meshes already count as clouds. A single null entry,
    // indexed cloud or cloud without normals makes it false, and the caller's normalFactor then
    // applies to the whole run.
    const bool allNormals = std::all_of(working.begin(), working.end(), [](const CORVAObject* o) {
        return o && o->GetKind() == kindPtCloud && static_cast<const CObjPtCloud*>(o)->m_bHasNormals;
    });
    return MatchWorking(objects, working, temporaries, searchFactor, allNormals ? -1.0f : normalFactor, sampleCount,
                        precision, minPairs, fixedIndex);
}

int32_t CORVAMultiMatching::MatchWorking(const std::vector<CORVAObject*>& objects, std::vector<CORVAObject*>& working,
                                         std::vector<CORVAObject*>& temporaries, float searchFactor, float normalFactor,
                                         int32_t sampleCount, int32_t precision, int32_t minPairs, int32_t fixedIndex)
{
    // The fixed object first, the others behind it in list order.
    const size_t n = objects.size();
    std::vector<CORVAObject*> run;
    // position[i] is the slot of object i in `run`, needed to find its transform again. With 4
    // objects and fixedIndex 2, run holds objects 2, 0, 1, 3 and position is {1, 2, 0, 3}.
    std::vector<size_t> position(n);
    run.push_back(working[static_cast<size_t>(fixedIndex)]);
    position[static_cast<size_t>(fixedIndex)] = 0;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<int32_t>(i) == fixedIndex)
            continue;
        position[i] = run.size();
        run.push_back(working[i]);
    }
    if (m_bShow)
        for (CORVAObject* object : objects)
            if (object)
                object->SetVisible(0);

    const int timer = m_pMonitor ? m_pMonitor->StartTimer() : 0;
    std::vector<float> transforms(12 * n);
    float avgDistance = 0.0f;
    int32_t avgPairs = 0;
    const int32_t rc = UniversalMatching(run, searchFactor, normalFactor, sampleCount, precision, minPairs, m_bShow,
                                         m_bLog, transforms.data(), avgDistance, avgPairs);
    // Done before the result is examined, so both outcomes free the temporary clouds. From here on
    // `working` and `run` may hold dangling pointers; the code below uses only `objects` and the
    // transforms.
    for (CORVAObject* temporary : temporaries)
        delete temporary;
    temporaries.clear();
    if (rc != 0) {
        if (m_bShow)
            RestoreVisibility(objects);
        return rc;
    }
    if (m_pMonitor)
        m_pMonitor->StopTimer(timer, "Matching Time");
    for (size_t i = 0; i < n; ++i) {
        CORVAObject* object = objects[i];
        if (!object)
            continue;
        const float* T = transforms.data() + 12 * position[i];
        // Transposes the rotation from column by column to the row by row form the replace
        // operations expect. The entry in row 0, column 1 is T[3] and lands in R[1]. Passing T
        // directly would apply the inverse rotation.
        const float R[9] = {T[0], T[3], T[6], T[1], T[4], T[7], T[2], T[5], T[8]};
        const float* t = T + 9;
        // The kind is that of the original, not of its temporary cloud, so a mesh matched through
        // its vertices is still replaced as a mesh. The fixed object gets a copy too. Other kinds
        // keep their null replacement.
        switch (object->GetKind()) {
        case kindPtCloud:
            m_vReplacements[i] = ReplaceByTransformedCloud(static_cast<CObjPtCloud*>(object), t, R, "Matched");
            break;
        case kindTriMesh:
            m_vReplacements[i] = ReplaceByTransformedMesh(static_cast<CObjTriMesh*>(object), t, R, "Matched");
            break;
        case kindPointCloud:
            m_vReplacements[i] = ReplaceByTransformedPointCloud(static_cast<CObjPointCloud*>(object), t, R, "Matched");
            break;
        default:
            break;
        }
    }
    if (m_bShow)
        RestoreVisibility(objects);
    return 0;
}

// ---- replace operations ----------------------------------------------------------

CObjPtCloud* CORVAMultiMatching::ReplaceByTransformedCloud(CObjPtCloud* cloud, const float* t, const float* R,
                                                           const std::string& status)
{
    auto* copy = new CObjPtCloud;
    copy->ReservePoints(cloud->GetNumPoints());
    const bool normals = cloud->m_bHasNormals != 0;
    for (const CORVAPt& p : cloud->m_vPoints) {
        CORVAPt q;
        float v[3];
        Apply(R, t, p.x, p.y, p.z, v);
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
        // Normals are rotated without t, as they are directions. A cloud without them leaves these
        // fields of the new point as constructed.
        if (normals) {
            Apply(R, nullptr, p.nx, p.ny, p.nz, v);
            q.nx = v[0];
            q.ny = v[1];
            q.nz = v[2];
        }
        q.tag = p.tag;
        copy->AddPoint(q);
    }
    copy->m_bHasNormals = normals ? 1 : 0;
    // Only the index number bit is carried over from the source; the other draw flags keep the
    // values of a new cloud.
    copy->m_cDrawFlags =
        static_cast<uint8_t>(copy->m_cDrawFlags | (cloud->m_cDrawFlags & CObjPtCloud::drawIndexNumbers));
    if (m_pDoc)
        m_pDoc->AddObject(cloud, copy, 0);
    copy->SetStatus(status);
    copy->ComputeBoundingBox();
    return copy;
}

CObjPointCloud* CORVAMultiMatching::ReplaceByTransformedPointCloud(CObjPointCloud* cloud, const float* t,
                                                                   const float* R, const std::string& status)
{
    auto* copy = new CObjPointCloud(0, 1);
    // Only coordinates are carried over, in source order. The stored point pointers must not be
    // null.
    for (const CORVAPoint* p : cloud->m_vPoints) {
        float x, y, z, v[3];
        p->GetCoords(x, y, z);
        Apply(R, t, x, y, z, v);
        copy->AddNewPoint(v[0], v[1], v[2]);
    }
    if (m_pDoc)
        m_pDoc->AddObject(cloud, copy, 0);
    copy->SetStatus(status);
    copy->ComputeBoundingBox();
    return copy;
}

CObjTriMesh* CORVAMultiMatching::ReplaceByTransformedMesh(CObjTriMesh* mesh, const float* t, const float* R,
                                                          const std::string& status)
{
    auto* copy = new CObjTriMesh;
    copy->m_vPoints.reserve(mesh->m_vPoints.size());
    // The order of the vertices is kept, which lets the triangles below reuse their indices
    // unchanged.
    for (const CORVAPt& p : mesh->m_vPoints) {
        CORVAPt q;
        float v[3];
        Apply(R, t, p.x, p.y, p.z, v);
        q.x = v[0];
        q.y = v[1];
        q.z = v[2];
        Apply(R, nullptr, p.nx, p.ny, p.nz, v);
        q.nx = v[0];
        q.ny = v[1];
        q.nz = v[2];
        q.tag = p.tag;
        copy->m_vPoints.push_back(q);
    }
    copy->m_vTriangles.reserve(mesh->m_vTriangles.size());
    for (const CORVAMeshTri& tri : mesh->m_vTriangles) {
        CORVAMeshTri c(tri.i0, tri.i1, tri.i2);
        float v[3];
        // The stored facet normals are turned along with the mesh rather than computed again from
        // the moved vertices.
        Apply(R, nullptr, tri.nx, tri.ny, tri.nz, v);
        c.nx = v[0];
        c.ny = v[1];
        c.nz = v[2];
        copy->m_vTriangles.push_back(c);
    }
    copy->CopyTexture(*mesh);
    if (m_pDoc)
        m_pDoc->AddObject(mesh, copy, 0);
    copy->SetStatus(status);
    copy->ComputeBoundingBox();
    return copy;
}

CObjLine* CORVAMultiMatching::ReplaceByTransformedLine(CObjLine* line, const float* t, const float* R,
                                                       const std::string& status)
{
    // A line is fully given by its two ends, so moving both is enough. MatchWorking has no case
    // for lines; this operation is for direct callers.
    auto* copy = new CObjLine(0);
    float p[3], q[3];
    line->GetStartPoint(p[0], p[1], p[2]);
    m_MathCore.TransformPoint(p, q, R, t);
    copy->SetStartPoint(q[0], q[1], q[2]);
    line->GetEndPoint(p[0], p[1], p[2]);
    m_MathCore.TransformPoint(p, q, R, t);
    copy->SetEndPoint(q[0], q[1], q[2]);
    if (m_pDoc)
        m_pDoc->AddObject(line, copy, 0);
    copy->SetStatus(status);
    copy->ComputeBoundingBox();
    return copy;
}

void CORVAMultiMatching::ShowConvergenceHistograms(const std::vector<float>& values, int32_t lastLevel1)
{
    // With 30 values and lastLevel1 = 11, the plots cover entries 0 to 11 and 12 to 29. If level 1
    // took the whole run, the second range starts one past its end, as in 30 to 29.
    const auto last = static_cast<int32_t>(values.size()) - 1;
    const struct {
        const char* title;
        int32_t first, last;
    } plots[2] = {{"Matching Convergence Level1", 0, lastLevel1},
                  {"Matching Convergence Level2", lastLevel1 + 1, last}};
    for (const auto& plot : plots) {
        std::unique_ptr<IHistogramWindow> window = CFloatHistogram::MakeWindow(plot.title);
        if (!window)
            continue;
        window->SetCurve(values, plot.first, plot.last);
        // The window owns itself once created.
        window.release()->Create();
    }
}

// Expects R row by row, like the replace operations; the rotation part of a UniversalMatching
// transform has to be transposed first, or the printed matrix is the inverse.
void CORVAMultiMatching::LogTransform(const CORVAObject& object, const float* t, const float* R)
{
    if (!m_pMonitor)
        return;
    m_pMonitor->Log(object.GetName() + "\n");
    m_pMonitor->Log("Rotationsmatrix:\n");
    for (int i = 0; i < 3; ++i)
        m_pMonitor->LogFormat("%.8f\t%.8f\t%.8f\n", static_cast<double>(R[3 * i]), static_cast<double>(R[3 * i + 1]),
                              static_cast<double>(R[3 * i + 2]));
    m_pMonitor->Log("\nTranslationsvektor:\n");
    m_pMonitor->LogFormat("%.8f\t%.8f\t%.8f\n", static_cast<double>(t[0]), static_cast<double>(t[1]),
                          static_cast<double>(t[2]));
    m_pMonitor->Log("\n\n");
}
