/*
 * Finds an upright axis through a cloud or mesh by cutting it with horizontal planes, reducing the
 * cuts to centres and rectangle areas, and fitting a line through the centres that belong
 * together. Both searches refill m_Sections and end in FitAxisToSections, which needs nothing else
 * of the object and so also runs on sections handed in through SetSections. CalcAxis drives the
 * searches over a list of objects and turns an axis found into a line in the document. The helper
 * objects are assigned the CORVABase part of this one, so its pointers have to be set before a
 * search starts.
 */
#include "analysis/curves/CORVACalcAxis.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/CCalcFitLine.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAString.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "objects/CObjLine.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

constexpr uint32_t AxisColour = 0x80FF80;
constexpr float AxisLineWidth = 2.0f;
constexpr float SlabFactor = 2.0f;   // x the average point distance
constexpr float DegreesPerRadian = 57.295776f;

void Log(CORVAMonitor* monitor, const std::string& text)
{
    if (monitor)
        monitor->Log(text);
}

void SetStatus(CORVAApp* app, const char* text)
{
    if (app)
        app->SetStatusText(text, 0);
}

// Section i of 20: from half the height to 88 % of it in steps of 2 %.
float SectionHeight(float zMin, float zMax, int i)
{
    // For a height range of 0 to 10 the planes lie at z = 5.0, 5.2 and so on up to 8.8 for i = 19.
    return zMin + (zMax - zMin) *
                      (CORVACalcAxis::FirstSectionHeight + CORVACalcAxis::SectionHeightStep * static_cast<float>(i));
}

}   // namespace

CORVACalcAxis::CORVACalcAxis() = default;
CORVACalcAxis::~CORVACalcAxis() = default;

void CORVACalcAxis::ResetSections()
{
    // Clearing keeps the capacity, but SetSections may have moved in a smaller vector, hence the
    // check before reserving.
    m_Sections.clear();
    if (m_Sections.capacity() < static_cast<size_t>(SectionCount))
        m_Sections.reserve(SectionCount);
}

int CORVACalcAxis::GetSectionCentre(CObjPtCloud& section, float centre[3], float& width, float& depth)
{
    // Must come first: front() below needs at least one point. The outputs stay untouched on this
    // return.
    if (section.m_vPoints.empty())
        return -1;
    section.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    section.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    centre[0] = 0.5f * (x0 + x1);
    centre[1] = 0.5f * (y0 + y1);
    centre[2] = section.m_vPoints.front().z;
    width = x1 - x0;
    depth = y1 - y0;
    return 0;
}

int CORVACalcAxis::FindAxisOfCloud(CObjPtCloud& cloud, float point[3], float direction[3])
{
    ResetSections();
    if (cloud.m_vPoints.empty())
        return -1;
    cloud.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    cloud.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    // A negative average distance is taken as not yet computed; a value already present is reused.
    if (cloud.m_fAvgPointDistance < 0.0f)
        cloud.ComputeAveragePointDistance();
    const float halfWidth = SlabFactor * cloud.m_fAvgPointDistance;
    // Written as a negated comparison so that NaN is refused along with zero, which would leave
    // the slab without thickness.
    if (!(halfWidth > 0.0f))
        return -1;
    CORVAEditFunc editFunc;
    static_cast<CORVABase&>(editFunc) = *this;
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud section;
    for (int i = 0; i < SectionCount; ++i) {
        // With a normal along z only the z of this point positions the plane; x and y merely keep
        // it at the middle of the box.
        const float planePoint[3] = {0.5f * (x0 + x1), 0.5f * (y0 + y1), SectionHeight(z0, z1, i)};
        section.Clear();
        editFunc.SectionCloudByPlane(cloud, section, planePoint, normal, halfWidth);
        float centre[3], width, depth;
        // Planes that meet no points are skipped, so m_Sections can hold fewer than SectionCount
        // entries and an index there need not equal i.
        if (GetSectionCentre(section, centre, width, depth) != 0)
            continue;
        m_Sections.push_back({centre[0], centre[1], centre[2], width * depth});
    }
    return FitAxisToSections(point, direction);
}

int CORVACalcAxis::FindAxisOfMesh(CObjTriMesh& mesh, float point[3], float direction[3])
{
    // Set ahead of the early returns: the fit writes direction only when it succeeds, so a failed
    // mesh search leaves +z here.
    direction[0] = 0.0f;
    direction[1] = 0.0f;
    direction[2] = 1.0f;
    ResetSections();
    if (mesh.m_vPoints.empty() || mesh.m_vTriangles.empty())
        return -1;
    mesh.ComputeBoundingBox();
    float x0, x1, y0, y1, z0, z1;
    mesh.GetBoundingBox(x0, x1, y0, y1, z0, z1);
    CORVAMeshFunc meshFunc;
    static_cast<CORVABase&>(meshFunc) = *this;
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    CObjPtCloud section;
    for (int i = 0; i < SectionCount; ++i) {
        const float planePoint[3] = {0.5f * (x0 + x1), 0.5f * (y0 + y1), SectionHeight(z0, z1, i)};
        section.Clear();
        meshFunc.GetPlaneSectionCurve(mesh, planePoint, normal, section);
        float centre[3], width, depth;
        if (GetSectionCentre(section, centre, width, depth) != 0)
            continue;
        m_Sections.push_back({centre[0], centre[1], centre[2], width * depth});
    }
    return FitAxisToSections(point, direction);
}

int CORVACalcAxis::FitAxisToSections(float point[3], float direction[3])
{
    if (m_Sections.empty())
        return -1;
    // Sorts a copy, so Sections() still returns the sections in cutting order, lowest plane first.
    std::vector<AxisSection> sorted = m_Sections;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const AxisSection& a, const AxisSection& b) { return a.area < b.area; });
    // With an even count this is the upper of the two middle values: of 20 sections, the 11th
    // smallest area.
    const float median = sorted[sorted.size() / 2].area;
    Log(m_pMonitor, "Dists:\n");
    std::vector<CORVAPt> accepted;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const AxisSection& s = sorted[i];
        std::string line = StrPrintf("%d: %f", static_cast<int>(i + 1), s.area);
        // A median area of 100 accepts 80 to 120, both ends included. A median of zero accepts
        // only sections of zero area.
        if (s.area >= median - AreaTolerance * median && s.area <= median + AreaTolerance * median) {
            CORVAPt p;
            p.x = s.x;
            p.y = s.y;
            p.z = s.z;
            accepted.push_back(p);
            line += "  OK";
        }
        Log(m_pMonitor, line + "\n");
    }
    const int n = static_cast<int>(accepted.size());
    if (n == 0)
        return -1;
    // One centre gives no direction, so the axis is taken as vertical through it.
    if (n == 1) {
        point[0] = accepted[0].x;
        point[1] = accepted[0].y;
        point[2] = accepted[0].z;
        direction[0] = 0.0f;
        direction[1] = 0.0f;
        direction[2] = 1.0f;
        return 0;
    }
    Log(m_pMonitor, "Fit Line");
    CCalcFitLine fit;
    static_cast<CORVABase&>(fit) = *this;
    // Sums in double to limit rounding and divides by the count, so the list must not be empty;
    // both calls below pass at least two points.
    const auto centroid = [](const std::vector<CORVAPt>& pts, float* c) {
        double s[3] = {0.0, 0.0, 0.0};
        for (const CORVAPt& p : pts) {
            s[0] += p.x;
            s[1] += p.y;
            s[2] += p.z;
        }
        for (int k = 0; k < 3; ++k)
            c[k] = static_cast<float>(s[k] / static_cast<double>(pts.size()));
    };
    // The line is fitted twice: first through all accepted centres, then only through those
    // closest to that first line, so that stray centres lose their pull on the result. The second
    // fit overwrites point and u.
    float centre[3], u[3];
    centroid(accepted, centre);
    // A fit that finds no direction (coincident centres) fails the search
    // instead of handing on an axis that was never determined.
    if (fit.FitLine(accepted, centre, point, u) != 0)
        return -1;
    std::vector<std::pair<float, int>> order;
    order.reserve(accepted.size());
    for (int i = 0; i < n; ++i) {
        const float p[3] = {accepted[static_cast<size_t>(i)].x, accepted[static_cast<size_t>(i)].y,
                            accepted[static_cast<size_t>(i)].z};
        // Distances refer to the first line, so they must be taken before the second fit. Squared
        // values suffice because they are only ranked; the index leads back to the centre in
        // accepted.
        order.emplace_back(m_MathCore.SquaredDistancePointLine(p, point, u), i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    // Keeps 5 centres below 12 accepted and half from there on: 11 give 5, 12 give 6, 20 give 10.
    // The minimum below covers short lists, so 3 accepted centres are all used again.
    const int k = n < 12 ? 5 : n / 2;
    const int m = std::min(n, k);
    std::vector<CORVAPt> closest;
    closest.reserve(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i)
        closest.push_back(accepted[static_cast<size_t>(order[static_cast<size_t>(i)].second)]);
    centroid(closest, centre);
    if (fit.FitLine(closest, centre, point, u) != 0)
        return -1;
    // The fitted line has no sense of its own: its direction is taken upward,
    // so that a nearly vertical stump is not read as one pointing down.
    if (u[2] < 0.0f)
        for (float& v : u)
            v = -v;
    // Has to follow the flip: (0.1, 0, -0.995) would count as about 174 degrees from +z and be
    // bent to 15, whereas its reverse is tilted by under 6 degrees and stays as it is.
    LimitTilt(u, direction);
    // The second number counts the accepted sections, not the planes cut.
    Log(m_pMonitor, StrPrintf("%d out of %d sections\n", m, n));
    return 0;
}

void CORVACalcAxis::LimitTilt(const float direction[3], float out[3]) const
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float limited[3];
    // Any result other than 0 falls back to the direction given, so out is filled on both
    // branches.
    if (m_MathCore.LimitAngleToVector(direction, up, MaxTilt, limited) == 0)
        std::copy(limited, limited + 3, out);
    else
        std::copy(direction, direction + 3, out);
}

void CORVACalcAxis::LogAxisAngles(const float direction[3], float& angle, float& xAngle, float& yAngle)
{
    const float up[3] = {0.0f, 0.0f, 1.0f};
    // Only this angle is converted to degrees here; the two angles below are logged just as
    // DirectionToAngles delivers them.
    angle = m_MathCore.AngleBetweenVectors(direction, up) * DegreesPerRadian;
    m_MathCore.DirectionToAngles(direction, &xAngle, &yAngle);
    Log(m_pMonitor, StrPrintf("Axisvec: %f/%f/%f\nAngle: %f\n", direction[0], direction[1], direction[2], angle));
    Log(m_pMonitor, StrPrintf("XAngle: %f\nYAngle: %f\n", xAngle, yAngle));
}

void CORVACalcAxis::CalcAxis(const std::vector<CORVAObject*>& objects)
{
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Calc Axis");
    SetStatus(m_pApp, "Calculating axis...");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : objects) {
        if (object == nullptr)
            continue;
        // Declared inside the loop so that no object starts from the result of the one before.
        float point[3] = {0.0f, 0.0f, 0.0f};
        float direction[3] = {0.0f, 0.0f, 1.0f};
        int result = -1;
        // Both the type and the kind must match; a cloud or mesh type reporting another kind keeps
        // result at -1 and is reported as a failure.
        if (auto* cloud = dynamic_cast<CObjPtCloud*>(object); cloud && object->GetKind() == kindPtCloud)
            result = FindAxisOfCloud(*cloud, point, direction);
        else if (auto* mesh = dynamic_cast<CObjTriMesh*>(object); mesh && object->GetKind() == kindTriMesh)
            result = FindAxisOfMesh(*mesh, point, direction);
        if (result != 0) {
            // The object's name is an argument of the text, never its format.
            orvena::platform::Ui().Message(StrPrintf("Could not find axis in object %s", object->GetName().c_str()));
            continue;
        }
        // Without a document the search still runs and failures are still reported, but no line is
        // created.
        if (doc == nullptr)
            continue;
        auto* line = new CObjLine(0);
        // The direction has unit length, so the line is 30 long: a point at z = 8 with a vertical
        // axis gives z = -12 to 18.
        line->SetStartPoint(point[0] - LineBelow * direction[0], point[1] - LineBelow * direction[1],
                            point[2] - LineBelow * direction[2]);
        line->SetEndPoint(point[0] + LineAbove * direction[0], point[1] + LineAbove * direction[1],
                          point[2] + LineAbove * direction[2]);
        doc->AddObject(object, line, 1);
        line->ComputeBoundingBox();
        line->SetStatus("Axis");
        line->SetColor(AxisColour);
        line->SetPointSize(AxisLineWidth);
    }
    SetStatus(m_pApp, "Ready");
}
