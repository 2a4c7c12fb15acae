// The edit commands that split indexed clouds into their parts, reverse
// cylinders and lines, and copy objects.

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "pointcloud/CORVAEditFunc.h"

using orvena::document::ObjectCommand;

namespace {

CORVAApp* AppOf(const CORVABase& owner) { return owner.m_pApp ? owner.m_pApp : CORVAApp::GetCurrent(); }

void ShowStatus(const CORVABase& owner, const std::string& text)
{
    if (CORVAApp* app = AppOf(owner))
        app->SetStatusText(text, 0);
}

std::unique_ptr<CORVAObject> ReversedCylinder(const CObjCylinder& source)
{
    auto result = std::make_unique<CObjCylinder>(0);
    *result = source;
    float x, y, z;
    source.GetTopCenter(x, y, z);
    result->SetBaseCenter(x, y, z);
    source.GetBaseCenter(x, y, z);
    result->SetTopCenter(x, y, z);
    return result;
}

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

}   // namespace

void CORVAEditFunc::OnSplitClouds(const std::vector<CORVAObject*>& selection)
{
    orvena::platform::SingleParamRequest request{"Split Clouds", "Search radius:", "* avg. ptdistance", 2.0f};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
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
        if (parts.size() < 2)
            continue;
        for (size_t k = 0; k < parts.size(); ++k) {
            CObjPointCloud* part = parts[k].release();
            doc->AddObject(cloud, part, 1);
            part->SetStatus("Part " + std::to_string(k + 1));
            part->SetDisplayMode(cloud->GetDisplayMode());
            part->SetMosaicIndex(static_cast<int>(k));
        }
        parts.clear();
        if (!keep)
            orvena::document::TakeOutIntoUndo(*doc, cloud);
    }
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
    const auto accepts = [](const CORVAObject& object) {
        return dynamic_cast<const CObjCylinder*>(&object) || dynamic_cast<const CObjLine*>(&object);
    };
    orvena::document::RunObjectCommand(*this, command, selection, accepts,
                                       [](CORVAObject& source) -> std::unique_ptr<CORVAObject> {
                                           if (auto* cylinder = dynamic_cast<CObjCylinder*>(&source))
                                               return ReversedCylinder(*cylinder);
                                           return ReversedLine(dynamic_cast<CObjLine&>(source));
                                       });
}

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
