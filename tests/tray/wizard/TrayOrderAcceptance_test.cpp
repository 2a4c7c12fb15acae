// One order from scan to tray STL, the way a technician runs it: a job file
// names a scan of the synthetic dentate jaw (with the holes, the fragment and
// the bow-tie a scanner leaves), the wizard imports it by itself and again
// through "Import Model", computes every step on the real tray core, takes the
// contour drawn with the curve tool along the scan's dark line, builds, merges,
// exports through the save dialog and finishes. The file the laboratory gets
// must be a closed solid of one piece with the set wall over the blocked-out
// model, removable along the insertion direction, and the order must reopen
// where it ended. The failures a user can cause on the way keep what was there.
//
// One order per test (it is slow under the sanitizers): the walk and every
// check of its result run in the one test.

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>

#include "analysis/curves/CPreplineDlg.h"
#include "core/CORVAMonitor.h"
#include "core/JobRecord.h"
#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "mesh/topology/CORVAMeshFunc.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/TrayOrderWalk.h"

namespace {

using namespace orvena::test;
using W = CKerbixWizardDlg;

constexpr int kContourPoints = 2000;

// What a binary STL file holds, read byte by byte.
struct StlFacts {
    uintmax_t bytes = 0;
    uint32_t triangles = 0;
    // Stored normals that are no unit vector, and those that point against
    // the winding (or off it by more than about 8°); slivers whose winding
    // gives no direction are left out.
    int notUnit = 0;
    int againstWinding = 0;
};

StlFacts ReadStlFacts(const std::filesystem::path& path)
{
    StlFacts facts;
    facts.bytes = std::filesystem::file_size(path);
    std::ifstream in(path, std::ios::binary);
    char header[80];
    in.read(header, sizeof header);
    in.read(reinterpret_cast<char*>(&facts.triangles), 4);
    for (uint32_t i = 0; i < facts.triangles && in; ++i) {
        float f[12];
        char attribute[2];
        in.read(reinterpret_cast<char*>(f), sizeof f);
        in.read(attribute, 2);
        const float length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        facts.notUnit += std::fabs(length - 1.0f) > 1e-3f ? 1 : 0;
        const float a[3] = {f[6] - f[3], f[7] - f[4], f[8] - f[5]};
        const float b[3] = {f[9] - f[3], f[10] - f[4], f[11] - f[5]};
        const float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (area < 1e-6f)
            continue;
        const float agreement = (n[0] * f[0] + n[1] * f[1] + n[2] * f[2]) / (area * std::max(length, 1e-6f));
        facts.againstWinding += agreement < 0.99f ? 1 : 0;
    }
    return facts;
}

// The farthest the vertices and the triangle centres of `from` lie from the
// surface of `to` (at most `range`).
struct Farthest {
    float vertex = 0.0f;
    float centre = 0.0f;
};
Farthest FarthestFrom(CObjTriMesh& from, CObjTriMesh& to, float range)
{
    Farthest farthest;
    for (const CORVAPt& p : from.m_vPoints)
        farthest.vertex = std::max(farthest.vertex, std::fabs(SignedDistanceTo(to, {p.x, p.y, p.z}, range)));
    for (const CORVAMeshTri& t : from.m_vTriangles) {
        const CORVAPt &a = from.m_vPoints[static_cast<size_t>(t.i0)], &b = from.m_vPoints[static_cast<size_t>(t.i1)],
                      &c = from.m_vPoints[static_cast<size_t>(t.i2)];
        const TrayVec centre{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f, (a.z + b.z + c.z) / 3.0f};
        farthest.centre = std::max(farthest.centre, std::fabs(SignedDistanceTo(to, centre, range)));
    }
    return farthest;
}

size_t PartCount(const CObjTriMesh& mesh)
{
    CObjTriMesh copy = mesh;
    std::vector<int32_t> parts;
    CORVAMeshFunc().LabelParts(copy, parts);
    return parts.size();
}

class TrayOrderAcceptance : public TrayOrderWalk {};

TEST_F(TrayOrderAcceptance, AScanFromAJobFileBecomesATrayStlThatFitsAndTheOrderReopensAtTheLastStep)
{
    ScopedTraySettings settings;
    const auto started = std::chrono::steady_clock::now();

    // ---- the scan, a scan that cannot be read, and the job file ----
    // The scan as a coloured PLY: the technician's dark line along the border.
    const std::filesystem::path scan = folder / "jaw.ply";
    const CObjPtCloud line = MakeJawContour(kContourPoints);
    {
        CObjTriMesh jaw = MakeSyntheticJaw(20000);
        AddScanDefects(jaw, 2);
        // Wider than the vertex spacing, so that the line has no gaps.
        PaintJawBorderLine(jaw, line, 0.7f);
        ASSERT_EQ(CORVAExportData().WritePLYMesh(scan.string(), jaw, true), 0);
    }
    const std::filesystem::path broken = folder / "broken.stl";
    {
        // A binary STL that promises far more triangles than it holds.
        std::ofstream out(broken, std::ios::binary);
        const std::string header(80, ' ');
        const uint32_t count = 100000;
        out.write(header.data(), 80);
        out.write(reinterpret_cast<const char*>(&count), 4);
        out.write(header.data(), 60);
    }
    const std::filesystem::path job = folder / "order.r2";
    std::ofstream(job) << "[AuftragInfos]\nAuftragsnummer=A-37\nPatient=Roe\n[STL-Files]\nPfad_1=" << scan.string()
                       << "\n";
    ASSERT_TRUE(ReadJobFile(job, td.app.m_JobRecord));

    // ---- step 1/9: the job's data; the user-defined material with its defaults ----
    WizardStart start;
    start.jobFile = true;
    OpenKerbixWizard(start);
    wizard = dynamic_cast<W*>(td.doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    ASSERT_EQ(wizard->GetCurrentStep(), 0);
    EXPECT_EQ(wizard->GetControlText(W::IdJobId), "A-37");
    EXPECT_EQ(wizard->GetControlText(W::IdPatient), "Roe");
    td.app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
    SetText(W::IdThickness, "2.000");
    SetText(W::IdEdgeThickness, "1.500");
    SetText(W::IdSpacer, "0.000");
    SetText(W::IdLocalSpacer, "0.000");

    // ---- step 2/9: the scan arrives by itself, cleaned to one open surface ----
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 1);
    auto* imported = Find<CObjTriMesh>("ImportedModel");
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->GetStatus(), "Imported");
    EXPECT_EQ(PartCount(*imported), 1u) << "the fragment and the bow-tie triangle stay";
    const int importedTriangles = imported->GetNumTriangles();

    // "Import Model": a cancel keeps the model, the scan itself replaces it.
    struct ImportRow {
        const char* what;
        std::filesystem::path answer;
        std::string message;
        bool replaced;
    };
    const ImportRow imports[] = {
        {"the dialog cancelled", {}, "", false},
        {"the scan by Import Model", scan, "", true},
    };
    for (const ImportRow& row : imports) {
        SCOPED_TRACE(row.what);
        CORVAObject* before = Find<CObjTriMesh>("ImportedModel");
        if (!row.message.empty())
            ui.ExpectMessage(row.message);
        ImportModel(row.answer);
        EXPECT_TRUE(ui.Done());
        auto* now = Find<CObjTriMesh>("ImportedModel");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now != before, row.replaced);
        EXPECT_EQ(now->GetNumTriangles(), importedTriangles);
        EXPECT_EQ(wizard->GetCurrentStep(), 1);
        EXPECT_TRUE(NextEnabled());
    }

    // ---- steps 3/9 to 5/9: direction, block-out, work model ----
    const std::pair<int, std::vector<const char*>> computed[] = {
        {2, {"OptDir", "OptDirModel"}},
        {3, {"WaxModel", "MatModel"}},
        {4, {"WorkModel"}},
    };
    // The work model comes out clean, and the trays built on it neither fold,
    // cross themselves nor keep material thinner than 0.45 mm: no step
    // reports a flaw, and the export asks nothing.
    for (const auto& [step, names] : computed) {
        Next();
        ASSERT_EQ(wizard->GetCurrentStep(), step);
        for (const char* name : names)
            EXPECT_TRUE(Has(name)) << name;
    }
    auto* direction = Find<CObjPtCloud>("OptDir");
    ASSERT_NE(direction, nullptr);
    const CORVAPt& axis = direction->m_vPoints.front();
    const TrayVec d{axis.nx, axis.ny, axis.nz};
    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0f, 1e-4f);
    // The jaw stands 12° off +z; the search finds its arch's axis.
    const std::array<float, 3> jawAxis = TiltedJawAxis();
    EXPECT_GT(d[0] * jawAxis[0] + d[1] * jawAxis[1] + d[2] * jawAxis[2], std::cos(10.0f * 3.14159265f / 180.0f));

    // ---- back at step 2/9, a scan that cannot be read keeps all that was computed ----
    const char* const results[] = {"ImportedModel", "OptDir", "OptDirModel", "WaxModel", "MatModel", "WorkModel"};
    std::vector<CORVAObject*> kept;
    for (const char* name : results)
        kept.push_back(td.doc.GetObjects().FindByName(name));
    for (int back = 0; back < 3; ++back)
        wizard->BackByKey();
    ASSERT_EQ(wizard->GetCurrentStep(), 1);
    // The message says why, as the reader does.
    ui.ExpectMessageStartingWith("Unable to load " + broken.string() + "!\n");
    ImportModel(broken);
    EXPECT_TRUE(ui.Done());
    // Next skips the steps whose results exist.
    for (int next = 0; next < 3; ++next)
        wizard->NextByKey();
    ASSERT_EQ(wizard->GetCurrentStep(), 4);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(td.doc.GetObjects().FindByName(results[i]), kept[i]) << results[i];

    // ---- step 5/9: no Next without a contour; the contour drawn along the line ----
    EXPECT_FALSE(NextEnabled());
    wizard->NextByKey();
    EXPECT_EQ(wizard->GetCurrentStep(), 4);
    EXPECT_FALSE(Has("InitialTray"));
    auto* work = Find<CObjTriMesh>("WorkModel");
    ASSERT_NE(work, nullptr);
    // "Define Contour" opens the curve tool on the work model in path mode
    // (the model carries the scan's colours). Eight picks along the dark line
    // in the view from above, then one near the start closes the stroke and
    // the tool accepts it.
    ASSERT_EQ(work->m_bVertexColors, 1) << "the work model lost the scan's colours";
    td.views.Main().LookDownZ(0.0f, 18.0f, 40.0f, 1600, 1600);
    wizard->OnDefineContour();
    auto* curveTool = dynamic_cast<CPreplineDlg*>(td.views.Current());
    ASSERT_NE(curveTool, nullptr) << "Define Contour opened no curve tool";
    EXPECT_EQ(curveTool->m_nCurveType, 15);
    EXPECT_EQ(curveTool->GetWindow()->GetCheck(CPreplineDlg::IdColored), 1) << "not in path mode";
    const std::vector<std::array<int, 2>> picks = PicksAlong(line, *work, {0, 250, 500, 760, 900, 1050, 1700, 1850});
    std::array<int, 2> nearStart{};
    const bool closable = NearStartPixel(line, *work, nearStart);
    if (picks.size() != 8u || !closable) {
        curveTool->OnCancel();
        FAIL() << "the line is not in sight of the view from above";
    }
    for (const auto& pixel : picks)
        Click(pixel);
    Click(nearStart);
    if (td.views.Current() != static_cast<CORVAInteractionElement*>(wizard)) {
        curveTool->OnCancel();
        FAIL() << "the stroke did not close near its start";
    }
    auto* contour = Find<CObjPtCloud>("TrayBoundaryCurve");
    ASSERT_NE(contour, nullptr);
    EXPECT_EQ(contour->GetObjectTag(), W::EdgeThicknessPending);
    EXPECT_GT(contour->GetNumPoints(), 100);
    ASSERT_TRUE(NextEnabled());
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 5);
    EXPECT_EQ(contour->GetObjectTag(), W::EdgeThicknessWritten);
    EXPECT_FLOAT_EQ(contour->m_vPoints.front().nx, 1.5f);

    // ---- step 6/9: a spacer that is no number keeps the step ----
    SetText(W::IdSpacer, "abc");
    ui.ExpectMessage("Spacer General: Please enter a number!");
    Next();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(wizard->GetCurrentStep(), 5);
    EXPECT_FALSE(Has("InitialTray"));
    SetText(W::IdSpacer, "0.000");
    Next();
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(wizard->GetCurrentStep(), 6);
    EXPECT_TRUE(Has("InitialTray"));

    // ---- steps 7/9 and 8/9: nothing attached, nothing modified ----
    Next();
    EXPECT_TRUE(ui.Done());
    ASSERT_EQ(wizard->GetCurrentStep(), 7);
    Next();
    ASSERT_EQ(wizard->GetCurrentStep(), 8);
    auto* merged = Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(merged, nullptr);
    const int mergedTriangles = merged->GetNumTriangles();

    // ---- step 9/9: export; a cancel and a folder that does not exist write nothing ----
    const std::filesystem::path missing = folder / "no such folder" / "tray.stl";
    ExportObject({});
    std::string reason;
    {
        CORVAExportData probe;
        CObjTriMesh one = *Triangle();
        EXPECT_NE(probe.WriteBinarySTL(missing.string(), one), CORVAExportData::WriteOk);
        reason = probe.GetLastError();
    }
    ui.ExpectMessage("Unable to write " + missing.string() + "!" + (reason.empty() ? "" : "\n" + reason));
    ExportObject(missing);
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(wizard->m_bExported);
    const std::filesystem::path exported = folder / "tray.stl";
    const auto exportStart = std::chrono::steady_clock::now();
    ExportObject(exported);
    EXPECT_TRUE(ui.Done());
    const double exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - exportStart).count();
    EXPECT_TRUE(ui.FileDialogsDone());
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_TRUE(wizard->m_bExported);
    // The document keeps the tray it built.
    EXPECT_EQ(Find<CObjTriMesh>("MergedTray"), merged);
    EXPECT_EQ(merged->GetNumTriangles(), mergedTriangles);

    // What the checks below need of the order before Finish removes it.
    TrayUnderTest t;
    t.tray = *merged;
    t.workModel = *work;
    t.boundary = *contour;
    t.innerBorder = *Find<CObjPtCloud>("InnerBorderCurve");
    t.d = d;
    t.spacer = 0.0f;

    // ---- Finish: one archive and one index record; only the results stay ----
    Next();
    wizard = nullptr;
    EXPECT_EQ(td.doc.m_pWorkflowDlg, nullptr);
    EXPECT_EQ(Names(), (std::set<std::string>{"WorkModel", "MergedTray"}));
    const double totalSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto archives = Archives();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(StoredState(archives.front()), W::LastStep + W::ExportedStateFlag);
    CCastIO::OrderIndex index;
    CCastIO().ReadOrderIndex((folder / "Index.tlb").string(), index);
    ASSERT_EQ(index.Size(), 1u);
    EXPECT_EQ(index.states.front(), W::LastStep + W::ExportedStateFlag);
    EXPECT_EQ(index.jobIds.front(), "A-37");

    // ---- the file: 84 + 50 n bytes, normals along the winding ----
    const StlFacts file = ReadStlFacts(exported);
    ASSERT_GT(file.triangles, 0u);
    EXPECT_EQ(file.bytes, 84u + 50u * file.triangles);
    EXPECT_EQ(file.notUnit, 0);
    EXPECT_EQ(file.againstWinding, 0);
    EXPECT_LE(static_cast<int>(file.triangles), mergedTriangles);

    // ---- the file's solid: closed, one piece, uncrossed, within 0.01 of the tray ----
    CObjTriMesh written;
    ASSERT_EQ(CORVAImportData().ReadSTL(exported.string(), written), 0);
    ASSERT_EQ(written.GetNumTriangles(), static_cast<int>(file.triangles));
    EXPECT_EQ(SolidFaults(written, "exported_tray"), "");
    // Without channels the tray has no through-hole: V - E + F = 2.
    EXPECT_EQ(written.GetNumPoints() - written.GetNumTriangles() / 2, 2);
    // The reduction's tolerance of 0.005 bounds how far the vertices it
    // removes lie from what it keeps, and the kept ones stay in place. Between
    // vertices the coarse triangles may cut across the fine ones: over the
    // rim band's long triangles by some hundredths.
    const Farthest exportToTray = FarthestFrom(written, t.tray, 1.0f);
    const Farthest trayToExport = FarthestFrom(t.tray, written, 1.0f);
    EXPECT_LE(exportToTray.vertex, 0.01f);
    EXPECT_LE(trayToExport.vertex, 0.01f);
    EXPECT_LE(std::max(exportToTray.centre, trayToExport.centre), 0.1f);

    // ---- the fit: the set wall, the model covered at the spacer, removable along d ----
    const WallFigures wall = MeasureWall(t);
    ASSERT_GT(wall.innerVertices, 100u);
    ASSERT_FALSE(wall.away.empty());
    ASSERT_FALSE(wall.rim.empty());
    EXPECT_NEAR(MedianOf(wall.away), 2.0f, 0.1f) << "the general thickness";
    EXPECT_NEAR(MedianOf(wall.rim), 1.5f, 0.3f) << "the edge thickness at the rim";
    // In the dentate jaw's narrowest fissures a few rays still find a wall
    // below 0.45 (the core's tray test names it among the goals not reached);
    // more than one in a thousand is a fault of its own.
    EXPECT_LE(static_cast<size_t>(wall.thin), wall.innerVertices / 1000)
        << "the thinnest wall " << wall.thinnest << ", " << wall.thinnestFromRim << " from the rim";
    const CoverFigures cover = MeasureCover(t, 0.05f);
    EXPECT_GT(cover.covered, t.workModel.GetNumPoints() / 4);
    EXPECT_EQ(cover.far, 0) << cover.Describe();
    EXPECT_EQ(cover.insideTray, 0) << cover.Describe();
    EXPECT_EQ(cover.blocked, 0) << cover.Describe();

    std::cout << "[ order    ] scan " << importedTriangles << " triangles, merged tray " << mergedTriangles
              << ", exported " << file.triangles << "; export " << exportSeconds << " s, order " << totalSeconds
              << " s; farthest vertex and triangle centre: export to tray " << exportToTray.vertex << ", "
              << exportToTray.centre << ", tray to export " << trayToExport.vertex << ", " << trayToExport.centre
              << "; walls: median " << MedianOf(wall.away) << ", rim " << MedianOf(wall.rim) << ", thinnest "
              << wall.thinnest << " (" << wall.thin << " below 0.45)\n";

    // ---- reopened, the order continues at its last step with its results ----
    td.doc.GetObjects().DeleteAll();
    td.doc.m_Order.Clear();
    ASSERT_EQ(CCastIO().ReadOrderArchive(archives.front().string(), td.doc.m_Order.m_strFileName), CCastIO::Ok);
    WizardStart reopen;
    reopen.startStep = td.doc.m_Order.m_nState & W::StepStateMask;
    reopen.exported = td.doc.m_Order.m_nState > W::StepStateMask;
    reopen.resume = true;
    OpenKerbixWizard(reopen);
    wizard = dynamic_cast<W*>(td.doc.m_pWorkflowDlg);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->GetCurrentStep(), W::LastStep);
    EXPECT_TRUE(wizard->m_bExported);
    EXPECT_FALSE(wizard->m_bModified);
    auto* reopened = Find<CObjTriMesh>("MergedTray");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetNumTriangles(), mergedTriangles);
    EXPECT_TRUE(Has("WorkModel"));
    EXPECT_TRUE(ui.Done());
}

}   // namespace
