// "Mesh Slices": the preparation-line finder slices the selected stump, the
// strips between the slices become a triangle cloud in place of the stump,
// and the point-moving tool takes over the triangulator for corrections.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/Hooks.h"
#include "mesh/meshing/CStructuredTriangulation.h"
#include "mesh/meshing/SlicePrepLineFinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjTriangCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace {

// The opener sits in a function static, so it is constructed on first use, even when another
// file's start-up code installs one early. SetPointToolOpener and OnMeshSlices share this one
// slot.
CStructuredTriangulation::PointToolOpener& PointToolSlot()
{
    static CStructuredTriangulation::PointToolOpener opener;
    return opener;
}

constexpr const char* kCaption = "Mesh Slices (QNM)";
constexpr const char* kNoFinderMessage =
    "Mesh Slices needs the preparation-line finder of the matching library, which is not installed.";
constexpr const char* kUnusableSlicesMessage = "The preparation-line finder returned slices that cannot be meshed.";

// The triangle cloud's minimum side length, in average point distances of
// the stump.
constexpr float kMinSideLengthFactor = 100.0f;

}   // namespace

CStructuredTriangulation::PointToolOpener CStructuredTriangulation::SetPointToolOpener(PointToolOpener opener)
{
    // Returns the opener that was installed before, so a caller can put it back later.
    return std::exchange(PointToolSlot(), std::move(opener));
}

// Works through checks and questions first and touches the document's objects only once SetSlices
// has accepted the slices. The object must have been created with new, because the hand-over wraps
// this in a unique_ptr. After true the caller must not use the object again; after false it still
// owns it.
bool CStructuredTriangulation::OnMeshSlices(const std::vector<CORVAObject*>& selection)
{
    if (selection.size() != 1)
        return false;
    auto* source = dynamic_cast<CObjPointCloud*>(selection[0]);
    CORVADoc* doc = m_pDoc;
    if (!source || !doc)
        return false;
    // Created before the dialog, so that a missing finder is reported before the user is asked for
    // a number.
    std::unique_ptr<orvena::mesh::ISlicePrepLineFinder> finder = orvena::mesh::CreateSlicePrepLineFinder();
    if (!finder) {
        orvena::hooks::ReportNotInstalled("Slice prep-line finder");
        orvena::platform::Ui().Message(kNoFinderMessage, orvena::platform::MsgButtons::Ok);
        return false;
    }

    orvena::platform::SingleParamRequest request{kCaption, "Number of circular slices:", "",
                                                 static_cast<float>(DefaultSlices), 0};
    if (!orvena::platform::AskSingleParam(request))
        return false;
    // Fewer than three slices cannot surround the axis; the count is taken
    // whole, as the finder wants it.
    if (!std::isfinite(request.value) || request.value < MinSlices || request.value >= MaxSlices + 1) {
        char text[128];
        std::snprintf(text, sizeof text, orvena::platform::RangeMessageFormat, double(MinSlices), double(MaxSlices));
        orvena::platform::Ui().Message(text, orvena::platform::MsgButtons::Ok);
        return false;
    }
    // The cast drops the fraction: an accepted 12.7 gives 12, and a value between MaxSlices and
    // MaxSlices + 1 gives MaxSlices. That is why the upper limit above is tested against MaxSlices
    // + 1.
    const int32_t sliceCount = static_cast<int32_t>(request.value);

    averagePointDistance = source->GetAveragePointDistance();
    doc->BeginUndoStep("Structured triangulation");
    orvena::platform::WaitCursor wait;

    // The finder's interface takes plain float triples and no cloud type, so the stump's points
    // are copied in index order.
    std::vector<orvena::mesh::ISlicePrepLineFinder::Point> points;
    points.reserve(static_cast<size_t>(source->GetNumPoints()));
    for (int i = 0; i < source->GetNumPoints(); ++i) {
        const CORVAPoint* p = source->GetPoint(i);
        points.push_back({p->x, p->y, p->z});
    }
    orvena::mesh::ISlicePrepLineFinder::Parameters parameters;
    // Only the slice count comes from the user; the other five parameters keep the defaults of the
    // struct.
    parameters.sections = sliceCount;
    orvena::mesh::ISlicePrepLineFinder::Result found;
    if (!finder->FindPrepLineAndSlices(points, parameters, found)) {
        orvena::platform::Ui().Message("No closed PL could be found!!!", orvena::platform::MsgButtons::Ok);
        return false;
    }
    // Any result but 0 means the slices were refused, and the command ends before a triangle cloud
    // is created.
    if (SetSlices(found.slices, found.prepLine, found.axisPoint.data(), found.axisDirection.data()) != 0) {
        m_pMonitor->Log("Mesh Slices: the finder's slices, prep-line entries or axis do not fit together\n");
        orvena::platform::Ui().Message(kUnusableSlicesMessage, orvena::platform::MsgButtons::Ok);
        return false;
    }
    // Frees the finder's contours before the meshing starts. From here on found.prepLine is empty,
    // and the prepLine passed to TriangulateSlices is this object's own.
    found = {};
    if (CORVAView* view = m_pView) {
        view->ClearMarkerPoints();
        view->ClearMarkerLines();
        view->ClearTemporaryClouds();
    }

    const bool keepSource = request.keepOldData != 0;
    // The cloud enters the document empty and is filled in place by TriangulateSlices below.
    auto* triangles = new CObjTriangCloud(0, true);
    doc->AddObject(source, triangles, keepSource ? 1 : 0);
    triangles->SetStatus("Meshed");
    if (keepSource)
        source->SetVisible(0);
    // Set before the triangulation runs. With an average point distance of 0.05 the minimum side
    // length is 100 * 0.05 = 5.
    triangles->SetMinSideLength(kMinSideLengthFactor * averagePointDistance);
    TriangulateSlices(*triangles, prepLine);

    CORVAApp* app = m_pApp ? m_pApp : CORVAApp::GetCurrent();
    if (app)
        app->SetStatusText("Ready", 0);
    // A copy: the tool may replace the opener while it runs.
    const PointToolOpener opener = PointToolSlot();
    // Without a tool the new triangle cloud stays in the document, and false tells the caller that
    // it still owns this object.
    if (!opener) {
        orvena::hooks::ReportNotInstalled("Prep-line point tool");
        return false;
    }
    // From here on the tool owns this object, and may already have deleted it.
    opener(std::unique_ptr<CStructuredTriangulation>(this), keepSource ? source : nullptr, *triangles);
    // A constant, since reading a member here could touch a deleted object.
    return true;
}
