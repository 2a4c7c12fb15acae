// The commands of the jaw alignment: segmenting a buccal view, aligning the
// jaw scans by the pose of an additional scan, the pair report, and the
// evaluation of an alignment along the view.

#include <cstdio>
#include <memory>

#include "analysis/compare/CCompareSRadDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/CORVAJawAlignTools.h"
#include "scanners/intraoral/IntraOralSupport.h"

namespace {

using orvena::scanners::intraoral::AppOf;

constexpr const char* AlignFailedMessage = "Aligning jaw failed!";
constexpr float EvaluationRadius = 0.2f;

// Only the front element counts: a cloud followed by a mesh gives null, as does an empty list or a
// null first entry.
CObjTriMesh* FirstMesh(const std::vector<CORVAObject*>& objects)
{
    if (objects.empty() || !objects.front() || objects.front()->GetKind() != kindTriMesh)
        return nullptr;
    return dynamic_cast<CObjTriMesh*>(objects.front());
}

// Entries that are null or no mesh are dropped and the rest keep their order, which matters
// because ComputeViewDistances fills its distances mesh by mesh in this order.
std::vector<CObjTriMesh*> MeshesOf(const std::vector<CORVAObject*>& objects)
{
    std::vector<CObjTriMesh*> meshes;
    for (CORVAObject* object : objects)
        if (object && object->GetKind() == kindTriMesh)
            if (auto* mesh = dynamic_cast<CObjTriMesh*>(object))
                meshes.push_back(mesh);
    return meshes;
}

CORVAJawAlignTools ToolsOf(const CORVABase& owner)
{
    CORVAJawAlignTools tools;
    // The cast limits the assignment to the CORVABase part, so the tools share the owner's
    // document, application and monitor while their scratch vector starts empty.
    static_cast<CORVABase&>(tools) = owner;
    return tools;
}

// A copy of the object (a point cloud or a mesh) moved by the frame source's
// stored frame, added in the object's place with the status "Aligned"; other
// kinds are passed over.
void AddAlignedCopy(CORVADoc& doc, CORVAJawAlignTools& tools, CORVAObject& object, CORVAObject& frameSource)
{
    std::unique_ptr<CORVAObject> copy;
    if (object.GetKind() == kindPtCloud)
        copy = std::make_unique<CObjPtCloud>();
    else if (object.GetKind() == kindTriMesh)
        copy = std::make_unique<CObjTriMesh>();
    else
        return;
    tools.ApplyObjectFrame(object, frameSource, *copy);
    CORVAObject* added = copy.release();
    doc.AddObject(&object, added, 0);
    added->SetStatus("Aligned");
}

// The pairing run of the selection's first mesh onto the buccal scan; on
// failure the progress is reset and the failure shown. The additional scan,
// or null.
CObjTriMesh* RunPairing(CORVAJawAlignFunc& func, const std::vector<CORVAObject*>& selection,
                        const std::vector<CORVAObject*>& buccalScan, int mode)
{
    CObjTriMesh* additional = FirstMesh(selection);
    CObjTriMesh* buccal = FirstMesh(buccalScan);
    // The tests run left to right, so MatchParts is never called without two distinct meshes; the
    // same mesh picked as both would be registered onto itself. Only a return of 0 means that the
    // additional scan's stored frame now holds the found pose, which the callers go on to apply.
    if (additional && buccal && additional != buccal && func.MatchParts(*additional, *buccal, mode) == 0)
        return additional;
    AppOf(func).SetProgress(0);
    orvena::platform::Ui().Message(AlignFailedMessage);
    return nullptr;
}

}   // namespace

void CORVAJawAlignFunc::SegmentBuccalView(const std::vector<CORVAObject*>& selection)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Segment Buccal View");
    orvena::platform::WaitCursor wait;
    for (CObjTriMesh* mesh : MeshesOf(selection)) {
        std::vector<CObjPtCloud*> parts;
        SegmentIntoParts(*mesh, parts);
        for (size_t j = 0; j < parts.size(); ++j) {
            const int index = static_cast<int>(j);
            // SegmentIntoParts leaves its clouds to the caller; adding them here hands them to the
            // document, and 1 keeps the mesh they were cut from.
            m_pDoc->AddObject(mesh, parts[j], 1);
            char status[32];
            std::snprintf(status, sizeof status, "Part %d", index);
            parts[j]->SetStatus(status);
            parts[j]->SetMosaicIndex(index);
            parts[j]->SetColor(CORVAView::GetPaletteColor(index));
        }
    }
}

void CORVAJawAlignFunc::AlignJaw(const std::vector<CORVAObject*>& selection, const std::vector<CORVAObject*>& jawScans,
                                 const std::vector<CORVAObject*>& buccalScan)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Align Jaw");
    orvena::platform::WaitCursor wait;
    CObjTriMesh* additional = RunPairing(*this, selection, buccalScan, 1);
    if (!additional)
        return;
    CORVAJawAlignTools tools = ToolsOf(*this);
    // The additional scan is left out here although it may be among the jaw scans: it supplies the
    // frame for each copy, so it has to stay in place until the last jaw scan has been moved, and
    // it would otherwise be copied twice.
    for (CORVAObject* scan : jawScans)
        if (scan && scan != additional)
            AddAlignedCopy(*m_pDoc, tools, *scan, *additional);
    // Object and frame source are the same here. The scan is moved by the pose MatchParts stored
    // in it, and the copy retains that pose as its own stored frame.
    AddAlignedCopy(*m_pDoc, tools, *additional, *additional);
    AppOf(*this).SetProgress(0);
}

void CORVAJawAlignFunc::SelectAdditionalScan(const std::vector<CORVAObject*>& selection,
                                             const std::vector<CORVAObject*>& additional)
{
    (void)selection;
    (void)additional;
}

void CORVAJawAlignFunc::AlignJawByBestPair(const std::vector<CORVAObject*>& selection,
                                           const std::vector<CORVAObject*>& buccalScan)
{
    if (!m_pDoc)
        return;
    m_pDoc->BeginUndoStep("Align Jaw");
    orvena::platform::WaitCursor wait;
    CObjTriMesh* additional = RunPairing(*this, selection, buccalScan, 2);
    if (!additional)
        return;
    CORVAJawAlignTools tools = ToolsOf(*this);
    AddAlignedCopy(*m_pDoc, tools, *additional, *additional);
    AppOf(*this).SetProgress(0);
    ShowPartPairs();

    // The report is shown without waiting for it to close and has to outlive this method, hence
    // the heap object. It gets the document context before Create, and the lines follow once the
    // window exists.
    auto* report = new CORVAAlignPartsEvalDlg(nullptr);
    static_cast<CORVABase&>(*report) = *this;
    report->Create(CORVAAlignPartsEvalDlg::IDD);
    report->Show();
    for (const std::string& line : PairReportLines())
        report->AppendText(line);
}

void CORVAJawAlignFunc::EvaluateAlignment(const std::vector<CORVAObject*>& selection,
                                          const std::vector<CORVAObject*>& lowerJaws)
{
    CCompareSRadDlg dlg;
    dlg.m_strCaption = "Evaluate Alignment";
    dlg.m_fSearchRadius = EvaluationRadius;
    if (dlg.DoModal() != CCompareSRadDlg::IDOK)
        return;
    CORVAApp& app = AppOf(*this);
    // Without an active view the distances are measured along the z axis.
    float direction[3] = {0.0f, 0.0f, 1.0f};
    if (CORVAView* view = orvena::document::ActiveViewOf(*this))
        view->GetViewDirection(direction);
    std::vector<float> values;
    app.SetStatusText("Calculating distances..", 0);
    // Each ray starts radius above the vertex, so a lower jaw that reaches past the upper one is
    // still found. With radius 0.2, a surface 0.5 below the vertex is hit after 0.7 and gives 0.5;
    // one 0.1 above it is hit after 0.1 and gives -0.1. An overlap deeper than the radius lies
    // behind the start of the ray.
    const int result = ComputeViewDistances(MeshesOf(selection), MeshesOf(lowerJaws), dlg.m_fSearchRadius, direction,
                                            values);
    app.SetStatusText("Ready", 0);
    if (result != 0)
        return;
    auto* display = new CDisplayConfValDlg;
    display->SetObjectList(selection);
    display->Title = "Curvature Plot";
    display->ZeroAsWhite = true;
    display->HideOthers = true;
    display->SetValues(values);
    display->Create(CDisplayConfValDlg::IDD);
}
