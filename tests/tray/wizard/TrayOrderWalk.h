#pragma once
// The walk of one tray order through the real wizard, as a technician runs
// it: Next by key, timed, with the autosave it must write; "Import Model" and
// "Export Object" answered in their file dialogs; picks in the main view
// from above on points of a line that the work model shows there; a family
// jaw's order walked to the contour step.

#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

#include "document/CORVAExportData.h"
#include "support/SyntheticJawFamily.h"
#include "tray/KerbixWizardTestSupport.h"
#include "tray/TrayResultChecks.h"
#include "tray/TrayStepDriver.h"
#include "tray/wizard/TrayViewPicks.h"

namespace orvena::test {

// The figures typed on the first step for the user-defined material (mm, as
// the fields show them).
struct TrayFigures {
    const char* spacer;
    const char* thickness;
    const char* edge;
};

class TrayOrderWalk : public KerbixWizardTest {
protected:
    using W = CKerbixWizardDlg;

    // A family jaw's order up to the contour step (5/9): the jaw written as
    // the job's scan under `orderNumber`, the wizard opened from the job with
    // the user-defined material and `figures` (no local spacer), Next through
    // import, direction, block-out and work model, the jaw's contour snapped
    // onto the work model as the user draws it, and Next by the button (its
    // key waits for the panel to see the contour). Fails fatally where a
    // step does not come; the caller asserts no fatal failure.
    void WalkToContourStep(SyntheticJawModel& jaw, const char* orderNumber, const TrayFigures& figures)
    {
        ASSERT_NO_FATAL_FAILURE(WalkToWorkModel(jaw, orderNumber, &figures));
        ASSERT_NO_FATAL_FAILURE(DrawContour(jaw));
    }

    // The walk of WalkToContourStep up to the contour step, without the
    // contour: the wizard on the step with the work model, and the order as
    // it autosaved it when it came there. Without `figures` the fields keep
    // what the wizard fills in.
    void WalkToWorkModel(SyntheticJawModel& jaw, const char* orderNumber, const TrayFigures* figures)
    {
        const std::filesystem::path scan = folder / "jaw.stl";
        ASSERT_EQ(CORVAExportData().WriteBinarySTL(scan.string(), jaw.mesh), 0);
        td.app.m_JobRecord.m_ScanPaths = {scan.string()};
        td.app.m_JobRecord.m_strOrderNumber = orderNumber;

        WizardStart start;
        start.jobFile = true;
        OpenKerbixWizard(start);
        wizard = dynamic_cast<W*>(td.doc.m_pWorkflowDlg);
        ASSERT_NE(wizard, nullptr);
        td.app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
        if (figures)
            TypeFigures(*figures);

        for (int step = 1; step <= 4; ++step) {
            Next();
            ASSERT_EQ(wizard->GetCurrentStep(), step);
        }
        ASSERT_NE(Find<CObjTriMesh>("WorkModel"), nullptr);
    }

    // An order that the wizard saved on the contour step (5/9), opened as
    // the technician opens a restored order: read into the empty document,
    // the wizard at the stored step with the user-defined material, and
    // `figures` typed into the design fields there, before the contour.
    // Fails fatally where the order cannot be read or the wizard opens at
    // another step.
    void OpenAtContourStep(const std::filesystem::path& saved, const TrayFigures& figures)
    {
        std::string archiveName;
        ASSERT_EQ(CCastIO().ReadOrderArchive(saved.string(), archiveName), CCastIO::Ok);
        WizardStart start;
        start.startStep = td.doc.m_Order.m_nState & W::StepStateMask;
        start.exported = td.doc.m_Order.m_nState > W::StepStateMask;
        start.resume = true;
        start.recovered = true;
        OpenKerbixWizard(start);
        wizard = dynamic_cast<W*>(td.doc.m_pWorkflowDlg);
        ASSERT_NE(wizard, nullptr);
        ASSERT_EQ(wizard->GetCurrentStep(), 4);
        td.app.m_nUserDefinedMaterialCode = wizard->GetMaterialCode();
        TypeFigures(figures);
    }

    // The jaw's contour snapped onto the work model as the user draws it,
    // and Next by the button (its key waits for the panel to see the
    // contour), on to the design step.
    void DrawContour(const SyntheticJawModel& jaw)
    {
        auto* work = Find<CObjTriMesh>("WorkModel");
        ASSERT_NE(work, nullptr);
        auto* contour = new CObjPtCloud(jaw.contour);
        SnapCurveOnto(*contour, *work);
        td.doc.AddObject(nullptr, contour, 1);
        contour->SetName("TrayBoundaryCurve");
        contour->SetStatus("Defined");
        contour->SetObjectTag(W::EdgeThicknessPending);
        wizard->OnNext();
        ASSERT_EQ(wizard->GetCurrentStep(), 5);
    }

    void TypeFigures(const TrayFigures& figures)
    {
        SetText(W::IdThickness, figures.thickness);
        SetText(W::IdEdgeThickness, figures.edge);
        SetText(W::IdSpacer, figures.spacer);
        SetText(W::IdLocalSpacer, "0.000");
    }

    template <class Object>
    Object* Find(const char* name) const
    {
        return dynamic_cast<Object*>(td.doc.GetObjects().FindByName(name));
    }
    bool NextEnabled() const { return wizard->GetWindow()->IsControlEnabled(W::IdNext); }
    // PageDown as the user presses it (it acts only while Next is enabled),
    // timed. Every Next that moves on from a step that computes or writes
    // something rewrites the autosave; the import step's direction and the
    // modification step's Next do not.
    void Next()
    {
        std::error_code error;
        std::filesystem::remove(AutosavePath(), error);
        const int from = wizard->GetCurrentStep();
        const auto start = std::chrono::steady_clock::now();
        wizard->NextByKey();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout << "[ order    ] Next from step " << from + 1 << "/9: " << seconds << " s\n";
        if (from < W::LastStep && wizard->GetCurrentStep() == from + 1) {
            const bool autosaves = from != 1 && from != 7;
            EXPECT_EQ(std::filesystem::exists(AutosavePath()), autosaves)
                << "the autosave after Next from step " << from + 1;
            if (autosaves) {
                EXPECT_EQ(StoredState(AutosavePath()), from + 1);
            }
        }
    }
    // The import command answered with `answer` in the open dialog (empty:
    // the dialog cancelled).
    void ImportModel(const std::filesystem::path& answer)
    {
        if (answer.empty())
            ui.ExpectOpenFiles([](const auto&, std::vector<std::filesystem::path>&) { return false; });
        else
            ui.ExpectOpenFiles(std::vector<std::filesystem::path>{answer});
        wizard->OnImportModel();
    }
    // The main view's client pixel of a point of the line whose view ray
    // (down -z) meets the work model within 0.5 mm of it: the point is in
    // sight from above.
    bool PixelOf(const CObjPtCloud& line, CObjTriMesh& work, int index, std::array<int, 2>& pixel)
    {
        const CORVAPt& p = line.m_vPoints[static_cast<size_t>(index % line.GetNumPoints())];
        if (!td.views.Main().GetOpenGL().WorldToClient(p.x, p.y, p.z, pixel[0], pixel[1]))
            return false;
        TrayVec hit;
        if (!FirstLineHit(work, {p.x, p.y, p.z + 100.0f}, {0.0f, 0.0f, -1.0f}, hit))
            return false;
        const float dx = hit[0] - p.x, dy = hit[1] - p.y, dz = hit[2] - p.z;
        return dx * dx + dy * dy + dz * dz < 0.25f;
    }
    // A pixel in sight near each wanted index of the line (the next 60
    // points tried).
    std::vector<std::array<int, 2>> PicksAlong(const CObjPtCloud& line, CObjTriMesh& work,
                                               const std::vector<int>& wanted)
    {
        std::vector<std::array<int, 2>> picks;
        for (int w : wanted)
            for (int d = 0; d < 60; ++d) {
                std::array<int, 2> pixel{};
                if (PixelOf(line, work, w + d, pixel)) {
                    picks.push_back(pixel);
                    break;
                }
            }
        return picks;
    }
    // A point in sight just before the point `first` of the line, or just
    // after it (where a click closes a stroke begun there).
    bool NearPixel(const CObjPtCloud& line, CObjTriMesh& work, int first, std::array<int, 2>& pixel)
    {
        const int n = line.GetNumPoints();
        for (int back = 5; back < 40; ++back)
            if (PixelOf(line, work, (first - back + n) % n, pixel))
                return true;
        for (int ahead = 5; ahead < 15; ++ahead)
            if (PixelOf(line, work, (first + ahead) % n, pixel))
                return true;
        return false;
    }
    // A point in sight just before the first pick (index 0), or just after it.
    bool NearStartPixel(const CObjPtCloud& line, CObjTriMesh& work, std::array<int, 2>& pixel)
    {
        return NearPixel(line, work, 0, pixel);
    }
    // The main view's client pixel of a world point.
    std::array<int, 2> PixelOfPoint(const std::array<float, 3>& p)
    {
        return ClientPixelOf(td.views.Main().GetOpenGL(), p);
    }
    // The main view's pixel on the front surface of `mesh` near the
    // fractions (fx, fy) across its picture.
    std::array<int, 2> OnMesh(const CObjTriMesh& mesh, double fx, double fy)
    {
        return ClientPixelOnMesh(td.views.Main().GetOpenGL(), mesh, fx, fy);
    }
    int CountStops() const
    {
        int stops = 0;
        for (CORVAObject* o = td.doc.GetObjects().GetFirst(); o; o = o->GetNext())
            stops += o->GetName() == "Attachment" && o->GetStatus() == "GingivaStop" ? 1 : 0;
        return stops;
    }
    // With the stop tool open: one click on both first molars and a central
    // incisor (see GingivaStopPoint), each adding a stop. Fails fatally
    // where a click adds none.
    void ClickGingivaStops(const SyntheticJawModel& jaw)
    {
        for (const int position : kGingivaStopPositions) {
            SCOPED_TRACE(position);
            const int before = CountStops();
            Click(PixelOfPoint(GingivaStopPoint(jaw, position)));
            ASSERT_EQ(CountStops(), before + 1) << "no stop where it was clicked";
        }
    }
    void Click(const std::array<int, 2>& p)
    {
        RecordingView& view = td.views.Main();
        view.OnMouseMove(p[0], p[1], 0);
        view.OnLButtonDown(p[0], p[1], MouseKeyLeft);
        view.OnLButtonUp(p[0], p[1], 0);
    }
    void ExportObject(const std::filesystem::path& answer)
    {
        if (answer.empty())
            ui.ExpectSaveFile([](const auto&, std::filesystem::path&) { return false; });
        else
            ui.ExpectSaveFile(answer);
        wizard->OnExportObject();
    }
};

}   // namespace orvena::test
