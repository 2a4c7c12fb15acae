// The polyline commands of the in-ear scans: 33404 "Split Polylines", 33405
// "Filter Polylines" and 33406 "Mesh Polylines".

#include <memory>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "core/CORVAMonitor.h"
#include "core/NumericLocale.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"
#include "scanners/intraoral/CORVAInEarTools.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

constexpr float DefaultSearchRadius = 5.0f;
constexpr int PolylineDisplayMode = 5;

// Null for an empty entry, another kind of object or a failed cast, so the commands skip all of
// these with one test.
CObjPtCloud* AsCloud(CORVAObject* object)
{
    return object && object->GetKind() == kindPtCloud ? dynamic_cast<CObjPtCloud*>(object) : nullptr;
}

}   // namespace

// Each selected cloud is cut on its own by SplitIntoPolylines. Its pieces join the document and
// replace it or stand beside it, depending on the keep-old flag of the request.
void CORVAInEarTools::SplitPolylines(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    orvena::platform::SingleParamRequest request{"Split Polylines", "Search radius:", "* avg. ptdistance",
                                                 DefaultSearchRadius};
    if (!orvena::document::AskEditParameters(*this, request))
        return;
    CORVAApp& app = AppOf(*this);
    // Opened only after the dialog was confirmed, so cancelling leaves no undo step; one step
    // covers the whole selection.
    m_pDoc->BeginUndoStep("Split Polylines");
    orvena::platform::WaitCursor wait;
    ScopedStopwatch stopwatch(m_pMonitor, "Splitting");
    app.SetStatusText("Splitting...", 0);
    for (CORVAObject* object : selection) {
        CObjPtCloud* cloud = AsCloud(object);
        if (!cloud)
            continue;
        // The entered value is a multiple of the cloud's own point spacing: 5 with an average
        // distance of 0.2 gives a radius of 1.0.
        const float radius = request.value * cloud->GetAveragePointDistance();
        std::vector<CObjPtCloud*> polylines;
        SplitIntoPolylines(*cloud, polylines, radius);
        // Fewer than two pieces means there was nothing to split. The pieces are not in the
        // document yet, so they are deleted here, and the source cloud stays whatever the flag
        // says.
        if (polylines.size() < 2) {
            for (CObjPtCloud* polyline : polylines)
                delete polyline;
            continue;
        }
        for (size_t j = 0; j < polylines.size(); ++j) {
            CObjPtCloud* part = polylines[j];
            m_pDoc->AddObject(cloud, part, 1);
            // The label counts from 1 and the mosaic index from 0: the first piece is "Part 1"
            // with index 0.
            part->SetStatus(NumericLocale::Format("Part %d", static_cast<int>(j + 1)));
            part->SetDisplayMode(PolylineDisplayMode);
            part->SetMosaicIndex(static_cast<int>(j));
        }
        if (request.keepOldData == 0)
            orvena::document::TakeOutIntoUndo(*m_pDoc, cloud);
    }
    stopwatch.Stop();
    app.SetStatusText("Ready", 0);
}

void CORVAInEarTools::FilterPolylines(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Filter Polylines");
    orvena::platform::WaitCursor wait;
    for (size_t i = 0; i < selection.size(); ++i) {
        CObjPtCloud* polyline = AsCloud(selection[i]);
        if (!polyline)
            continue;
        auto filtered = std::make_unique<CObjPtCloud>();
        // A nonzero result takes the polyline itself out into the undo; the output object has not
        // been released yet and is freed with its pointer.
        if (FilterPolyline(*polyline, *filtered) != 0) {
            orvena::document::TakeOutIntoUndo(*m_pDoc, polyline);
            continue;
        }
        CObjPtCloud* raw = filtered.release();
        m_pDoc->AddObject(polyline, raw, 0);
        // Numbered by place in the selection, skipped entries included: a cloud behind one mesh
        // becomes "Filtered 2".
        raw->SetStatus(NumericLocale::Format("Filtered %d", static_cast<int>(i + 1)));
        raw->SetDisplayMode(polyline->GetDisplayMode());
    }
}

void CORVAInEarTools::MeshPolylines(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    std::vector<CObjPtCloud*> polylines;
    for (CORVAObject* object : selection)
        if (CObjPtCloud* cloud = AsCloud(object))
            polylines.push_back(cloud);
    if (polylines.empty())
        return;
    orvena::platform::WaitCursor wait;
    auto mesh = std::make_unique<CObjTriMesh>();
    // A band that cannot be built leaves the document and its undo as they were.
    if (BuildRingMesh(polylines, *mesh) != 0)
        return;
    m_pDoc->BeginUndoStep("Mesh Polylines");
    CObjTriMesh* raw = mesh.release();
    m_pDoc->AddObject(polylines.front(), raw, 1);
    raw->SetStatus("Meshed");
    // The polylines leave only after the mesh was added, since AddObject is given the first of
    // them.
    for (CObjPtCloud* polyline : polylines)
        orvena::document::TakeOutIntoUndo(*m_pDoc, polyline);
}
