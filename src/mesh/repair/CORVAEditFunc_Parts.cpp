// The edit commands that split indexed clouds into their parts, reverse
// cylinders and lines, copy objects and turn a numbered series of clouds.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/CORVAPt.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CEditRotate.h"
#include "pointcloud/CEditRotateBlqDlg.h"
#include "pointcloud/CORVAEditFunc.h"

using orvena::document::ObjectCommand;

namespace {

// The owner's own application wins, and the current one stands in when the owner has none. The
// result can still be null, so ShowStatus tests it before use.
CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

void ShowStatus(const CORVABase& owner, const std::string& text)
{
    if (CORVAApp* app = AppOf(owner))
        app->SetStatusText(text, 0);
}

// Assigning the whole source first carries over what is not set below, so only the two centres
// need exchanging.
std::unique_ptr<CORVAObject> ReversedCylinder(const CObjCylinder& source)
{
    auto result = std::make_unique<CObjCylinder>(0);
    *result = source;
    // One set of variables serves both exchanges because each read comes from the source. Reading
    // the second centre from the result would return the value just written.
    float x, y, z;
    source.GetTopCenter(x, y, z);
    result->SetBaseCenter(x, y, z);
    source.GetBaseCenter(x, y, z);
    result->SetTopCenter(x, y, z);
    return result;
}

// Starts from a new line and takes only the two end points from the source, exchanged, where
// ReversedCylinder starts from a full copy.
std::unique_ptr<CORVAObject> ReversedLine(const CObjLine& source)
{
    auto result = std::make_unique<CObjLine>(0);
    float x, y, z;
    source.GetEndPoint(x, y, z);
    result->SetStartPoint(x, y, z);
    source.GetStartPoint(x, y, z);
    result->SetEndPoint(x, y, z);
    return result;
}

// Presets of the rotation of a series: the axis position.
constexpr float kSeriesAxisX = 160.0f;
constexpr float kSeriesAxisZ = 736.0f;

// The index that a name of the form "ducks<k>-3d" carries; false when the
// name does not begin with "ducks" and a number.
bool ReadSeriesIndex(const std::string& name, int& index)
{
    int k = 0;
    // The count is 1 as soon as the number is read, so the text after it does not decide the
    // outcome: "ducks7" and "ducks7-3d" both give 7.
    if (std::sscanf(name.c_str(), "ducks%d-3d", &k) != 1)
        return false;
    // Written only on success. OnRotateClouds relies on this to keep the previous index when a
    // name carries none.
    index = k;
    return true;
}

}   // namespace

// Adds a turned copy of each cloud to the document and leaves the source in place. The angle comes
// from the number in the cloud's name, not from its place in the selection, so the order matters
// only for names without a number.
void CORVAEditFunc::OnRotateClouds(const std::vector<CORVAObject*>& selection)
{
    if (selection.empty())
        return;
    CEditRotateBlqDlg dlg;
    // Spreads a full turn over the selection, for which the empty case had to be ruled out first.
    // Twelve objects preset 30 degrees, so "ducks4-3d" turns by (4 - 1) * 30 = 90 and "ducks1-3d"
    // stays at 0. Selected objects of other types count in the division too.
    dlg.m_fDeltaAngle = 360.0f / static_cast<float>(selection.size());
    dlg.m_fX = kSeriesAxisX;
    dlg.m_fZ = kSeriesAxisZ;
    if (!dlg.DoModal())
        return;
    const float delta = dlg.m_fDeltaAngle, x = dlg.m_fX, z = dlg.m_fZ;
    if (CORVAView* view = orvena::document::ActiveViewOf(*this)) {
        const float P1[3] = {x, 0.0f, z};
        view->AddMarkerPoint(P1, 3.0f, 0);
    }
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Rotate Clouds");
    {
        orvena::platform::WaitCursor wait;
        // A name without an index takes the one before it; the first such name 1.
        int index = 1;
        // The document test sits in the loop condition, so the body can use doc without asking
        // again.
        for (size_t i = 0; doc && i < selection.size(); ++i) {
            auto* cloud = dynamic_cast<CObjPtCloud*>(selection[i]);
            if (!cloud)
                continue;
            ReadSeriesIndex(cloud->GetName(), index);
            const float angle = static_cast<float>(index - 1) * delta;
            auto result = std::make_unique<CObjPtCloud>();
            // Two points one unit apart in y make the axis: it is parallel to y and passes through
            // the chosen x and z. The direction written to the log below is this same difference.
            const float P1[3] = {x, 0.0f, z}, P2[3] = {x, 1.0f, z};
            // A value that is not finite never reaches the rotation. It becomes -1 and takes the
            // same path as an error from the rotation itself.
            const int error = std::isfinite(angle) && std::isfinite(x) && std::isfinite(z)
                                  ? CEditRotate().RotateCloudCopy(*cloud, *result, P1, P2, angle)
                                  : -1;
            if (m_pMonitor) {
                m_pMonitor->Log(cloud->GetName() + ": Extracted index: " + std::to_string(index) + "\n");
                m_pMonitor->LogFormat("Dir: %.3f  %.3f  %.3f, angle: %.3f, fix: %.3f  0  %.3f\n", 0.0, 1.0, 0.0,
                                      static_cast<double>(angle), static_cast<double>(x), static_cast<double>(z));
            }
            // The unfinished copy is still owned by result here, so it is freed on the way to the
            // next cloud and the document does not see it.
            if (error != 0) {
                orvena::platform::Ui().Message("Error in " + cloud->GetName() + " Object " + cloud->GetName());
                continue;
            }
            // Ownership passes to the document, and the raw pointer is kept only to set the status
            // and display mode afterwards.
            CObjPtCloud* added = result.release();
            doc->AddObject(cloud, added, 0);
            added->SetStatus("Rotated");
            added->SetDisplayMode(cloud->GetDisplayMode());
        }
    }
    if (doc)
        doc->UpdateAllViews(1);
    ShowStatus(*this, "Ready");
}

// Replaces each indexed cloud by its parts, or adds the parts beside it when the old data is kept.
// Objects of other types are passed over.
void CORVAEditFunc::OnSplitClouds(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Split Clouds", "Search radius:", "* avg. ptdistance", 2.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    // A factor, not a length: it is multiplied by each cloud's own average point distance. With
    // the preset 2.0, a cloud spaced 0.5 is searched with radius 1.0 and one spaced 0.1 with 0.2.
    const float factor = request.value;
    const bool keep = request.keepOldData != 0;
    CORVADoc* doc = m_pDoc;
    if (doc)
        doc->BeginUndoStep("Split Clouds");
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
    ShowStatus(*this, "Splitting...");
    std::vector<std::unique_ptr<CObjPointCloud>> parts;
    for (size_t i = 0; doc && i < selection.size(); ++i) {
        auto* cloud = dynamic_cast<CObjPointCloud*>(selection[i]);
        if (!cloud)
            continue;
        parts.clear();
        SplitCloudIntoParts(*cloud, parts, cloud->GetAveragePointDistance() * factor);
        // A cloud in one piece stays as it is, even when old data is not kept, since a single part
        // would only repeat it.
        if (parts.size() < 2)
            continue;
        for (size_t k = 0; k < parts.size(); ++k) {
            // Leaves a null pointer in the vector and hands the part to the document, so the later
            // clear frees nothing that was added.
            CObjPointCloud* part = parts[k].release();
            doc->AddObject(cloud, part, 1);
            part->SetStatus("Part " + std::to_string(k + 1));
            part->SetDisplayMode(cloud->GetDisplayMode());
            // The mosaic index counts from 0 while the status text counts from 1: "Part 1" has
            // index 0.
            part->SetMosaicIndex(static_cast<int>(k));
        }
        parts.clear();
        // Comes after the parts are added because they are placed relative to this cloud and copy
        // its display mode.
        if (!keep)
            orvena::document::TakeOutIntoUndo(*doc, cloud);
    }
    // Stopped by hand so that redrawing the views is not part of the measured time.
    stopwatch.Stop();
    if (doc)
        doc->UpdateAllViews(1);
    ShowStatus(*this, "Ready");
}

void CORVAEditFunc::OnReverseDirection(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::KeepOldDataRequest request{"Reverse Direction"};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    const ObjectCommand command{.undoLabel = "Reverse Direction",
                                .resultStatus = "Reversed",
                                .keepOldData = request.keepOldData != 0};
    // The filter and the conversion below must name the same types; a type added here needs its
    // own branch there.
    const auto accepts = [](const CORVAObject& object) {
        return dynamic_cast<const CObjCylinder*>(&object) || dynamic_cast<const CObjLine*>(&object);
    };
    orvena::document::RunObjectCommand(*this, command, selection, accepts,
                                       [](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                                           if (auto* cylinder = dynamic_cast<CObjCylinder*>(&source))
                                               return ReversedCylinder(*cylinder);
                                           // What passes the filter and is not a cylinder is a
                                           // line. For another type this reference cast would
                                           // throw std::bad_cast.
                                           return ReversedLine(dynamic_cast<CObjLine&>(source));
                                       });
}

// Duplicate does the copying for each object, and null entries are skipped. The inner block ends
// the stopwatch and the wait cursor before the views are updated.
int CORVAEditFunc::CopyObjects(const std::vector<CORVAObject*>& selection)
{
    if (m_pDoc)
        m_pDoc->BeginUndoStep("Copy Objects");
    ShowStatus(*this, "Copying...");
    {
        ScopedStopwatch stopwatch(m_pMonitor, "Copy Objects");
        orvena::platform::WaitCursor wait;
        for (CORVAObject* object : selection)
            if (object)
                object->Duplicate();
    }
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    ShowStatus(*this, "Ready");
    return 0;
}
