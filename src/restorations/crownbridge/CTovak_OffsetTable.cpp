/*
 * Computes one offset distance per shape vertex, saves the values to two files and shows them on
 * the mesh. Table entry i belongs to vertex i throughout. A full reduction assigns distances by
 * tooth sector and a partial one fills the area given by a curve; both are then smoothed and,
 * where there is a coping, limited by the wall thickness check as the last step. That check
 * shortens offsets that would reach into the coping and makes them negative where the coping
 * already lies outside the shape. The show commands run computation, files and display in that
 * order and stop early when the computation fails or is cancelled.
 */
#include "restorations/crownbridge/CTovak_OffsetTable.h"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis/curves/CDisplayConfValDlg.h"
#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "document/MeshFileSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVAView.h"
#include "objects/grids/CORVAMeshGrid.h"
#include "platform/Services.h"
#include "restorations/crownbridge/CTovak_Dialogs.h"
#include "restorations/crownbridge/CTovak_FindRedArea.h"
#include "restorations/crownbridge/CTovak_Tools.h"

namespace {

constexpr const char* CalculatingText = "Calculating...";
constexpr const char* ReadyText = "Ready";

void SetStatus(const char* text) { orvena::platform::Status().SetText(0, text); }

// Sizes the table to the vertex count: cut, or extended with zeros.
void SizeTable(std::vector<float>& table, const CObjTriMesh& shape)
{
    // Entries already present survive the resize, which matters because the wall thickness check
    // limits the offsets it finds in the table.
    table.resize(static_cast<size_t>(shape.GetNumPoints()), 0.0f);
}

}   // namespace

CTovak_OffsetTable::CTovak_OffsetTable() = default;

CTovak_OffsetTable::~CTovak_OffsetTable() = default;

// ---- wall thickness ----------------------------------------------------------

int CTovak_OffsetTable::CheckWallThickness(std::vector<float>& table, CObjTriMesh& shape, CObjTriMesh& coping)
{
    // Sends up to two rays per vertex at the coping: outward along the normal to find a vertex
    // lying beneath the coping surface, then inward to see how much room the planned offset has.
    CORVAMonitor* monitor = m_pMonitor ? m_pMonitor : GetMonitor();
    const int timer = monitor->StartTimer();
    const int n = shape.GetNumPoints();
    SizeTable(table, shape);
    const int meridians = CTovak_Tools::GetMeridianCount(shape);
    coping.ComputeBoundingBox();
    const float cell = GridCellFactor * coping.GetAverageEdgeLength();
    // Fetched before the parallel loop so that the threads share one finished grid. A coping
    // without triangles gives none, and the entries then stay as they are, apart from the zeros at
    // the end of the table.
    const CORVAMeshGrid* grid = coping.GetNumTriangles() > 0 ? coping.GetMeshGrid(cell) : nullptr;

    int limited = 0;
    int inverse = 0;
    // Each vertex reads the coping and writes only its own entry: the counts
    // and entries are the same for any number of threads.
#pragma omp parallel for schedule(dynamic, 256) reduction(+ : limited, inverse)
    for (int i = 0; i < n; ++i) {
        // The last vertices, as many as there are meridians, are held at 0 whatever the coping
        // does. With 1000 vertices and 36 meridians these are 964 to 999.
        if (i >= n - meridians) {
            table[i] = 0.0f;
            continue;
        }
        if (!grid)
            continue;
        const CORVAPt& p = shape.m_vPoints[i];
        const float start[3] = {p.x, p.y, p.z};
        const float normal[3] = {p.nx, p.ny, p.nz};
        float hit[3];
        int tri = -1;
        // Only a hit closer than the limit matters outward; the bounded walk
        // reports that same first hit.
        const float d = grid->IntersectRayWithin(start, normal, InverseLimit, tri, hit);
        if (tri >= 0 && d < InverseLimit) {
            const CORVAMeshTri& t = coping.m_vTriangles[tri];
            // A positive product means that ray and triangle normal point the same way, so the ray
            // leaves the coping from within. A triangle facing the vertex does not count, and the
            // inward test follows.
            if (normal[0] * t.nx + normal[1] * t.ny + normal[2] * t.nz > 0.0f) {
                // The entry only ever goes down here: 0.8 with a hit at 0.2 becomes -0.2, while an
                // entry of -0.5 stays and is not counted. Either way the inward test is skipped.
                if (table[i] > -d) {
                    table[i] = -d;
                    ++inverse;
                }
                continue;
            }
        }
        // A hit counts inward only when it is closer than the entry, so the
        // walk need not go farther; an entry of 0 or less can never be cut.
        const float entry = table[i];
        // Written as a negation so that an entry that is not a number is skipped as well.
        if (!(entry > 0.0f))
            continue;
        const float reversed[3] = {-normal[0], -normal[1], -normal[2]};
        // The outward walk may have left a triangle here that faced the vertex; without the reset
        // it could pass for a hit of the second walk.
        tri = -1;
        const float e = grid->IntersectRayWithin(start, reversed, entry, tri, hit);
        // An offset of 1.5 with the coping 0.9 beneath the vertex is cut to 0.9. An equal distance
        // changes nothing and is not counted.
        if (tri >= 0 && e < entry) {
            table[i] = e;
            ++limited;
        }
    }
    monitor->StopTimer(timer, "Check Wallthickness");
    monitor->LogFormat("Total Points: %d\nLimited Points: %d\nInverse Points: %d\n", n, limited, inverse);
    // A vertex is counted at most once, and the sum is never negative, so callers can keep
    // negative values for failure.
    return limited + inverse;
}

int CTovak_OffsetTable::ComputeWallThicknessTable(CObjTriMesh& shape, CObjTriMesh& coping, std::vector<float>& table)
{
    SizeTable(table, shape);
    return CheckWallThickness(table, shape, coping);
}

// ---- full reduction ------------------------------------------------------------

int CTovak_OffsetTable::ComputeFullReduction(CObjTriMesh& shape, CObjTriMesh* coping, std::vector<float>& table,
                                             int sectorFlag)
{
    float buccal[3] = {0.0f, 0.0f, 1.0f};
    float mesial[3] = {1.0f, 0.0f, 0.0f};
    float occlusal[3] = {0.0f, 1.0f, 0.0f};
    // The camera supplies the tooth axes: viewing direction for buccal, right for mesial, up for
    // occlusal. The sectors therefore depend on how the tooth is turned on screen when the command
    // starts; the fixed axes above serve when there is no view.
    if (m_pView) {
        const COpenGLFunc& camera = m_pView->GetOpenGL();
        camera.GetViewDirection(buccal);
        camera.GetRightVector(mesial);
        camera.GetUpVector(occlusal);
    }
    CTovak_FullyRedCopingDlg dialog;
    dialog.m_fMesial = DefaultMesial;
    dialog.m_fDistal = DefaultDistal;
    dialog.m_fOral = DefaultOral;
    dialog.m_fBuccal = DefaultBuccal;
    dialog.m_fOcclusal = DefaultOcclusal;
    dialog.m_fApical = DefaultApical;
    // These texts only inform the user: the calculation below takes the axis arrays, and nothing
    // is read back from the strings.
    dialog.m_strOcclusalAxis = FormatToothAxis(occlusal);
    dialog.m_strBuccalAxis = FormatToothAxis(buccal);
    dialog.m_strMesialAxis = FormatToothAxis(mesial);
    // A non-zero flag asks for sector codes instead of distances, so there is nothing to enter and
    // the dialog is not opened.
    if (sectorFlag == 0 && !dialog.DoModal())
        return -1;

    orvena::platform::WaitCursor wait;
    SetStatus(CalculatingText);
    const int result = ComputeRegionOffsets(table, buccal, mesial, occlusal, dialog.m_fMesial, dialog.m_fDistal,
                                            dialog.m_fOcclusal, dialog.m_fApical, dialog.m_fBuccal, dialog.m_fOral,
                                            shape, coping, sectorFlag);
    SetStatus(ReadyText);
    // The count of limited vertices is folded into 0, because the callers treat any other value as
    // failure.
    return result >= 0 ? 0 : -1;
}

int CTovak_OffsetTable::ComputeRegionOffsets(std::vector<float>& table, const float buccalAxis[3],
                                             const float mesialAxis[3], const float occlusalAxis[3], float mesial,
                                             float distal, float occlusal, float apical, float buccal, float oral,
                                             CObjTriMesh& shape, CObjTriMesh* coping, int sectorFlag)
{
    // The sector codes go into the vertex tags; the shape gets its grid tags
    // back afterwards, so that a table leaves the document's shape as it was
    // (and Undo brings back the shape that was there).
    std::vector<int32_t> gridTags;
    gridTags.reserve(shape.m_vPoints.size());
    for (const CORVAPt& p : shape.m_vPoints)
        gridTags.push_back(p.tag);
    CTovak_FindRedArea finder;
    if (finder.ClassifyShapeSectors(shape, buccalAxis, mesialAxis, occlusalAxis) != 0) {
        // The tags are put back on failure too, since the classification may have overwritten some
        // of them before it gave up.
        for (size_t i = 0; i < gridTags.size(); ++i)
            shape.m_vPoints[i].tag = gridTags[i];
        return -1;
    }
    SizeTable(table, shape);
    // Indexed by sector code, in an order that differs from the parameter list: code 2 takes the
    // mesial distance, code 4 the distal one. Changing the codes in the classification means
    // changing this order as well.
    const float values[7] = {0.0f, buccal, mesial, occlusal, distal, oral, apical};
    for (size_t i = 0; i < table.size(); ++i) {
        const int32_t code = shape.m_vPoints[i].tag;
        // A code outside 1 to 6 leaves the entry as it was, which is 0 in a table that came in
        // empty.
        if (sectorFlag != 0)
            table[i] = static_cast<float>(code);
        else if (code >= 1 && code <= 6)
            table[i] = values[code];
        shape.m_vPoints[i].tag = gridTags[i];
    }
    // Codes are labels and must not be smoothed: averaging 2 and 4 would give 3, which is a
    // different sector.
    if (sectorFlag != 0)
        return 0;

    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const int passes = app ? app->m_Settings.m_Tovak.m_nIterSmoothFR : 0;
    const float radius = app ? app->m_Settings.m_Tovak.m_fNBHoodSmoothFR : 0.0f;
    if (SmoothDistances(table, shape, passes, radius, -1.0f) != 0)
        return -1;
    // Has to come after the smoothing, which could otherwise raise a limited entry above its wall
    // thickness again by blending in larger neighbours.
    return coping ? CheckWallThickness(table, shape, *coping) : 0;
}

// ---- partial reduction -----------------------------------------------------------

int CTovak_OffsetTable::ComputePartialReduction(CObjTriMesh& shape, CObjTriMesh* coping, CObjPtCloud& curve,
                                                std::vector<float>& table, float distance)
{
    // Any negative distance opens the dialog; a caller that passes 0 or more runs without
    // questions.
    if (distance < 0.0f) {
        CTovak_PartlyRedCopingDlg dialog;
        dialog.m_fDistance = DefaultDistance;
        if (!dialog.DoModal())
            return -1;
        distance = dialog.m_fDistance;
    }
    orvena::platform::WaitCursor wait;
    SetStatus(CalculatingText);
    const int result = ComputeAreaOffsets(table, shape, coping, curve, distance);
    SetStatus(ReadyText);
    return result >= 0 ? 0 : -1;
}

int CTovak_OffsetTable::ComputeAreaOffsets(std::vector<float>& table, CObjTriMesh& shape, CObjTriMesh* coping,
                                           CObjPtCloud& curve, float distance)
{
    SizeTable(table, shape);
    // A failure from here on leaves the table already resized and perhaps partly filled, so
    // callers must not use it after -1.
    if (FillReductionArea(shape, curve, table, distance) != 0)
        return -1;
    if (SmoothDistances(table, shape, 1, BlendRadius, distance) != 0)
        return -1;
    return coping ? CheckWallThickness(table, shape, *coping) : 0;
}

// ---- files -----------------------------------------------------------------------

void CTovak_OffsetTable::GetValuesByMeridian(CObjTriMesh& shape, const std::vector<float>& table,
                                             std::vector<float>& values)
{
    CTovak_Tools tools;
    const int closed = tools.IsClosedShapeMesh(shape);
    const int meridians = CTovak_Tools::GetMeridianCount(shape);
    const CORVAPt* first = shape.m_vPoints.data();
    std::vector<CORVAPt*> vertices;
    for (int m = 0; m < meridians; ++m) {
        vertices.clear();
        // A meridian that cannot be read ends the collection, and the values of the meridians
        // before it stay in the list.
        if (tools.GetMeshMeridianVertices(shape, m, vertices, closed) != 0)
            return;
        for (const CORVAPt* v : vertices) {
            // The vertex pointers point into the shape's own array, so the distance from its first
            // element is the table index.
            const size_t index = static_cast<size_t>(v - first);
            // An entry the table does not have is written as 0.
            values.push_back(index < table.size() ? table[index] : 0.0f);
        }
    }
}

void CTovak_OffsetTable::WriteOffsetTableFiles(CObjTriMesh& shape, const std::vector<float>& table)
{
    static_assert(std::endian::native == std::endian::little, "the .ost file holds little-endian doubles");
    std::vector<float> values;
    GetValuesByMeridian(shape, table, values);
    const CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    const std::string folder = app ? app->m_Settings.m_strDataPath : std::string();
    CORVAMonitor* monitor = m_pMonitor ? m_pMonitor : GetMonitor();
    if (folder.empty()) {
        // Without a data folder the files would land in the root folder.
        monitor->Log("Offset table: no data folder set, files not written\n");
        return;
    }
    const std::filesystem::path base(folder);

    orvena::document::AtomicFileWriter ost;
    if (!ost.Open(base / OstFileName)) {
        monitor->Log("Offset table: " + ost.Error() + "\n");
        return;
    }
    // Raw doubles with no header or count: 1000 values make 8000 bytes, in meridian order and not
    // in vertex order.
    for (float v : values) {
        const double d = v;
        ost.Write(&d, sizeof d);
    }
    // The two files are finished one after the other. If this one fails the text file is not
    // started; if the text file fails, this one remains.
    if (!ost.Commit()) {
        monitor->Log("Offset table: " + ost.Error() + "\n");
        return;
    }

    orvena::document::AtomicFileWriter otd;
    if (!otd.Open(base / OtdFileName)) {
        monitor->Log("Offset table: " + otd.Error() + "\n");
        return;
    }
    // Long enough for the largest float, which takes 39 digits before the point and 48 characters
    // in all with sign, decimals, line end and terminator.
    char line[64];
    for (float v : values) {
        std::snprintf(line, sizeof line, "%.5f\n", static_cast<double>(v));
        otd.Append(line);
    }
    if (!otd.Commit())
        monitor->Log("Offset table: " + otd.Error() + "\n");
}

// ---- show commands -----------------------------------------------------------------

namespace {

void ShowTable(CObjTriMesh& shape, const std::vector<float>& table)
{
    // Created on the heap and not deleted here, so the display can stay open after the command has
    // returned. Its objects, title and values are set before the window is created.
    auto* display = new CDisplayConfValDlg;
    display->SetObjectList({&shape});
    display->Title = CTovak_OffsetTable::DisplayTitle;
    display->HideOthers = true;
    display->SetValues(table);
    display->Create(CTovak_OffsetTable::DisplayTemplate);
}

}   // namespace

void CTovak_OffsetTable::ShowWallThickness(CObjTriMesh* shape, CObjTriMesh* coping)
{
    if (!shape || !coping)
        return;
    std::vector<float> table;
    ComputeWallThicknessTable(*shape, *coping, table);
    WriteOffsetTableFiles(*shape, table);
    ShowTable(*shape, table);
}

void CTovak_OffsetTable::ShowFullReductionOffsets(CObjTriMesh* shape, CObjTriMesh* coping, int sectorFlag)
{
    if (!shape)
        return;
    std::vector<float> table;
    // Leaving here on cancel or failure keeps the files of an earlier run untouched. With a sector
    // flag, the files and the display carry sector codes instead of distances.
    if (ComputeFullReduction(*shape, coping, table, sectorFlag) != 0)
        return;
    WriteOffsetTableFiles(*shape, table);
    ShowTable(*shape, table);
}

void CTovak_OffsetTable::ShowOffsetTable(CObjTriMesh* shape, CObjTriMesh* coping, CObjPtCloud* curve)
{
    // The coping may be null, which merely skips the wall thickness limit, but without a curve
    // there is no area to reduce.
    if (!shape || !curve)
        return;
    std::vector<float> table;
    if (ComputePartialReduction(*shape, coping, *curve, table, -1.0f) != 0)
        return;
    WriteOffsetTableFiles(*shape, table);
    ShowTable(*shape, table);
}
