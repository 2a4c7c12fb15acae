/*
 * Turns a closed polyline into offset lines and runs the interactive command around that. Input is
 * thinned, made counter-clockwise and stored in members that the distance search and the node grid
 * read; tracing then repeats on the one grid until no further line is found. The planar variant
 * rotates the polyline into x-y, uses the same path and rotates the new lines back. Members are
 * refilled on each run, so the set-up order matters: polyline and search radius first, then the
 * grid, then segment mesh and near blocks. Lines are handed over as raw pointers that the caller
 * must delete or pass on.
 */
#include "volume/booleans/CORVAOffsetPolyline.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/CCalcFitPlane.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "pointcloud/PolygonBands.h"

namespace {

// Points nearer than 0.01 mm to the next one are dropped.
constexpr float kDuplicateDistance2 = 0.0001f;

}   // namespace

CORVAOffsetPolyline::CORVAOffsetPolyline() = default;

CORVAOffsetPolyline::~CORVAOffsetPolyline() = default;

int CORVAOffsetPolyline::OffsetPolyline2D(const CObjPtCloud& polyline, float offset, float cell, float spacing,
                                          int heightMode, std::vector<CObjPtCloud*>& results)
{
    const int count = polyline.GetNumPoints();
    if (count < 3)
        return -1;
    // Written as !(cell > 0) so that a NaN cell is refused as well.
    if (!(cell > 0.0f) || !std::isfinite(cell) || !std::isfinite(offset))
        return -1;
    ScopedStopwatch total(m_pMonitor, "Total 2D Offset");

    m_WorkPolyline.Clear();
    m_WorkPolyline.ReservePoints(count);
    const std::vector<CORVAPt>& input = polyline.m_vPoints;
    for (int i = 0; i < count; ++i) {
        const CORVAPt& p = input[static_cast<size_t>(i)];
        // A point that is not a number has no distance to offset from.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return -1;
        // Each point is compared with its successor in the input, wrapping at the end. An outline
        // that repeats its first point as its last therefore loses that last point, which would
        // otherwise form a segment of zero length.
        const CORVAPt& next = input[static_cast<size_t>((i + 1) % count)];
        const float dx = next.x - p.x, dy = next.y - p.y, dz = next.z - p.z;
        if (dx * dx + dy * dy + dz * dz > kDuplicateDistance2)
            m_WorkPolyline.AddPoint(p);
    }
    m_WorkPolyline.ComputeBoundingBox();
    // A polyline that collapses to fewer than three distinct points bounds no area.
    if (m_WorkPolyline.GetNumPoints() < 3)
        return -1;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    m_WorkPolyline.GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);

    CORVAPtCloudFunc cloudFunc;
    const bool counterClockwise = cloudFunc.IsCounterClockwiseByTurning(m_WorkPolyline);
    // The working copy runs counter-clockwise from here on; the flag keeps the input's direction
    // so that TraceOffsetLine can give it back to the results.
    if (!counterClockwise)
        m_WorkPolyline.ReverseOrder();

    m_pPolyline = &m_WorkPolyline;
    m_fOffset = offset;
    // Corners of a cell that the line crosses lie within |offset| plus one cell diagonal of the
    // polyline, so this radius reaches them. With offset 0.5 and cell 0.1 the radius is 1.2, while
    // such corners are at most about 0.64 away.
    m_fSearchRadius = 2.0f * std::fabs(offset) + 2.0f * cell;
    m_fClampEpsilon = 0.01f * cell;
    const int n = m_WorkPolyline.GetNumPoints();
    m_vX.resize(static_cast<size_t>(n) + 1);
    m_vY.resize(static_cast<size_t>(n) + 1);
    // Runs to n inclusive: i % n puts the first point at the end again, which closes the polygon
    // for the inside test.
    for (int i = 0; i <= n; ++i) {
        const CORVAPt& p = m_WorkPolyline.m_vPoints[static_cast<size_t>(i % n)];
        m_vX[static_cast<size_t>(i)] = p.x;
        m_vY[static_cast<size_t>(i)] = p.y;
    }
    m_fBox[0] = xmin;
    m_fBox[1] = xmax;
    m_fBox[2] = ymin;
    m_fBox[3] = ymax;
    m_pBands = std::make_unique<orvena::pointcloud::PolygonBands>(m_vX.data(), m_vY.data(), n + 1, xmin, xmax, ymin,
                                                                  ymax);

    // The margin leaves one cell beyond the outermost offset line, so that a walk along it stays
    // on the grid. For x from 0 to 10, offset 0.5 and cell 0.5 the grid spans -1 to 11, which
    // gives 24 + 1 = 25 columns.
    const float widen = std::fabs(offset) + cell;
    const float gxMin = xmin - widen, gxMax = xmax + widen, gyMin = ymin - widen, gyMax = ymax + widen;
    const double columns = std::ceil(static_cast<double>(gxMax - gxMin) / cell) + 1.0;
    const double rows = std::ceil(static_cast<double>(gyMax - gyMin) / cell) + 1.0;
    // Counted in double before Init converts to 32-bit sizes and allocates; the negated test also
    // refuses a NaN product.
    if (!(columns * rows <= static_cast<double>(MaxGridNodes))) {
        if (m_pMonitor)
            m_pMonitor->LogFormat("Offset grid of %.0f x %.0f nodes refused\n", columns, rows);
        return -1;
    }
    m_Grid.Init(gxMin, gxMax, gyMin, gyMax, cell);
    if (m_pMonitor)
        m_pMonitor->LogFormat("Grid size = %d x %d\n", m_Grid.nx, m_Grid.ny);
    {
        ScopedStopwatch gridWatch(m_pMonitor, "Grid");
        // Both calls read the grid's cell and m_fSearchRadius, so they have to follow Init.
        BuildSegmentMesh();
        MarkNearBlocks();
    }

    int traced = 0;
    // Node states persist between the calls: nodes evaluated for earlier lines no longer start a
    // seed, so each call looks for a line not yet traced. The first call without a line ends the
    // loop.
    for (int k = 0; k < MaxLines; ++k) {
        auto line = std::make_unique<CObjPtCloud>();
        if (TraceOffsetLine(counterClockwise, spacing, heightMode, *line) != 0)
            break;
        // Ownership passes to the caller here.
        results.push_back(line.release());
        ++traced;
    }
    total.Stop();
    return traced > 0 ? 0 : -1;
}

int CORVAOffsetPolyline::OffsetPolylineSingle(const CObjPtCloud& polyline, float offset, float cell, float spacing,
                                              int heightMode, CObjPtCloud& output)
{
    std::vector<CObjPtCloud*> lines;
    const int result = OffsetPolyline2D(polyline, offset, cell, spacing, heightMode, lines);
    // `output` stays untouched when no line was traced.
    if (result >= 0 && !lines.empty())
        output = *lines.front();
    for (CObjPtCloud* line : lines)
        delete line;
    return result;
}

int CORVAOffsetPolyline::OffsetPlanarPolyline(const CObjPtCloud& polyline, float offset, float cell, float spacing,
                                              int heightMode, std::vector<CObjPtCloud*>& results)
{
    CObjPtCloud planar;
    planar.m_vPoints = polyline.m_vPoints;
    planar.ComputeBoundingBox();
    CCalcFitPlane fit;
    float centre[3], normal[3];
    if (fit.FitPlane(planar, centre, normal) != 0)
        return -1;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float up[3] = {0.0f, 0.0f, 1.0f};
    float R[9], t[3];
    // The same R and t serve the way there and, inverted, the way back. They turn the fitted plane
    // into x-y, so z becomes the distance from that plane.
    m_MathCore.ComputeAlignmentTransform(centre, origin, normal, up, R, t, false);
    CORVAPtCloudFunc cloudFunc;
    cloudFunc.TransformCloud(planar, planar, R, t);
    planar.ComputeBoundingBox();
    // `results` may already hold the caller's clouds; only those appended from this index on are
    // in the rotated frame and need turning back.
    const size_t first = results.size();
    if (OffsetPolyline2D(planar, offset, cell, spacing, heightMode, results) != 0)
        return -1;
    for (size_t k = first; k < results.size(); ++k) {
        cloudFunc.TransformCloudInverse(*results[k], *results[k], R, t);
        results[k]->ComputeBoundingBox();
    }
    return 0;
}

void CORVAOffsetPolyline::OffsetPolylineCommand(const std::vector<CORVAObject*>& objects)
{
    RunCommand(objects, false);
}

void CORVAOffsetPolyline::OffsetPlanarPolylineCommand(const std::vector<CORVAObject*>& objects)
{
    RunCommand(objects, true);
}

void CORVAOffsetPolyline::RunCommand(const std::vector<CORVAObject*>& objects, bool planar)
{
    orvena::platform::SingleParamRequest request{"Offset Polyline", "Offset:       ", "mm            ", 0.5f, 1};
    if (!orvena::platform::AskSingleParam(request))
        return;
    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    CORVADoc* doc = m_pDoc;
    if (app)
        app->SetStatusText("Calculating offset...", 0);
    if (doc)
        doc->BeginUndoStep("Offset Polyline");
    orvena::platform::WaitCursor wait;
    for (CORVAObject* object : objects) {
        auto* source = dynamic_cast<CObjPtCloud*>(object);
        if (!source || !doc)
            continue;
        // The source's average point distance serves both as grid cell and as spacing of the
        // result. A source for which it is not above 0 is refused by the cell check and reported
        // as an error.
        const float spacing = source->GetAveragePointDistance();
        std::vector<CObjPtCloud*> lines;
        const int result = planar ? OffsetPlanarPolyline(*source, request.value, spacing, spacing, 1, lines)
                                  : OffsetPolyline2D(*source, request.value, spacing, spacing, 1, lines);
        if (result != 0) {
            for (CObjPtCloud* line : lines)
                delete line;
            orvena::platform::Ui().Message("Error offsetting polyline");
            continue;
        }
        for (size_t k = 0; k < lines.size(); ++k) {
            CObjPtCloud* line = lines[k];
            line->ComputeBoundingBox();
            doc->AddObject(source, line, 1);
            line->SetStatus("Offset " + std::to_string(k));
            line->SetDisplayMode(source->GetDisplayMode());
            // Lines get consecutive indices after the source's: source 3 with two lines gives 4
            // and 5.
            line->SetMosaicIndex(source->GetMosaicIndex() + 1 + static_cast<int>(k));
            line->m_cDrawFlags |= CObjPtCloud::drawClosed;
        }
        // Comes last because the loop above still reads the source's display mode and index; a
        // source whose offset failed never gets here and stays in the document.
        if (request.keepOldData == 0)
            orvena::document::TakeOutIntoUndo(*doc, source);
    }
    if (app)
        app->SetStatusText("Ready", 0);
}
