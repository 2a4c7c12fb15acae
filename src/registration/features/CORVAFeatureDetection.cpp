/*
 * Runs the prep-line finder on point clouds and launches the sharp-edge tools, all through
 * replaceable function slots. The slots are function-local statics filled by static setters, so
 * all CORVAFeatureDetection objects share them; an empty slot is reported and the command ends.
 * DetectPrepline copies the document cloud into the matching library's type, lets the finder fill
 * two result clouds and copies those back as document objects.
 */
#include "registration/features/CORVAFeatureDetection.h"

#include <utility>

#include "core/CORVAAfxObject.h"
#include "core/Hooks.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "registration/features/CDetectPreplineDlg.h"
#include "registration/matchlib/CKP_PointCloud.h"

namespace {

// Display mode of a polyline.
constexpr int kPolylineMode = 5;

CORVAFeatureDetection::PrepLineFinder& Finder()
{
    // Built on the first call, so a setter may run even during another library's static
    // initialisation.
    static CORVAFeatureDetection::PrepLineFinder finder;
    return finder;
}

CORVAFeatureDetection::SharpEdgeTools& Tools()
{
    static CORVAFeatureDetection::SharpEdgeTools tools;
    return tools;
}

// An indexed cloud owning a copy of the matching library cloud's points, in
// their order, with that cloud's box.
CObjPointCloud* CopyOf(const CKP_PointCloud& source)
{
    auto* cloud = new CObjPointCloud(0, 1);
    for (int i = 0; i < source.GetNumPoints(); ++i) {
        float x, y, z;
        source.GetPoint(i, x, y, z);
        cloud->AddNewPoint(x, y, z);
    }
    float b[6];
    source.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    cloud->SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    return cloud;
}

}   // namespace

CORVAFeatureDetection::CORVAFeatureDetection() = default;

CORVAFeatureDetection::~CORVAFeatureDetection() = default;

void CORVAFeatureDetection::SetPrepLineFinder(PrepLineFinder finder) { Finder() = std::move(finder); }

void CORVAFeatureDetection::SetSharpEdgeTools(SharpEdgeTools tools) { Tools() = std::move(tools); }

void CORVAFeatureDetection::DetectPreplines(const std::vector<CORVAObject*>& selection)
{
    // Null entries and other kinds are skipped. Cancelling one dialog ends only that cloud's run;
    // the loop goes on to the next cloud and asks again.
    for (CORVAObject* object : selection)
        if (object && object->GetKind() == kindPointCloud)
            if (auto* cloud = dynamic_cast<CObjPointCloud*>(object))
                DetectPrepline(*cloud);
}

void CORVAFeatureDetection::DetectPrepline(CObjPointCloud& cloud)
{
    // A copy: the finder stays valid if it is replaced meanwhile.
    const PrepLineFinder finder = Finder();
    if (!finder) {
        orvena::hooks::ReportNotInstalled("Prep-line finder");
        return;
    }
    CORVADoc* doc = m_pDoc ? m_pDoc : GetAfxObject()->m_pDoc;
    if (!doc)
        return;
    CDetectPreplineDlg dlg;
    // Starting values for the dialog. Lengths count average point distances: at a spacing of 0.1,
    // the box size 6 means 0.6 and the separation 14 means 1.4. The z-cut height is a share, so
    // 0.75 of a z extent of 20 is 15.
    dlg.m_fBoxSizeAverage = 6.0f;
    dlg.m_fNeighbourhood = 1.0f;
    dlg.m_nSections = 200;
    dlg.m_fSeparation = 14.0f;
    dlg.m_fBoxSizeApprox = 4.5f;
    dlg.m_fZCutHeight = 0.75f;
    dlg.m_bUseAllPoints = 0;
    if (!dlg.DoModal())
        return;
    // Begun after the dialog, so that Cancel leaves no empty undo step behind.
    doc->BeginUndoStep("Detect Prepline");
    orvena::platform::WaitCursor wait;
    CKP_PointCloud input(true), cut(true), prepLine(true);
    for (int i = 0; i < cloud.GetNumPoints(); ++i) {
        float x, y, z;
        cloud.GetPoint(i)->GetCoords(x, y, z);
        input.AddPoint(x, y, z);
    }
    float b[6];
    cloud.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    input.SetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    int tracked = 0;
    const bool found = finder(input, cut, prepLine, dlg.m_fBoxSizeAverage, dlg.m_fNeighbourhood, dlg.m_nSections,
                              dlg.m_fSeparation, dlg.m_fBoxSizeApprox, dlg.m_fZCutHeight, tracked);
    // A closed line without a single point is no line: it is reported as
    // not found rather than added as an empty polyline.
    if (!found || prepLine.GetNumPoints() == 0) {
        orvena::platform::Ui().Message("No closed PL could be found!!!", orvena::platform::MsgButtons::Ok);
        return;
    }
    // AddObject copies the source's status, colour and display mode: the
    // results' own are set afterwards.
    CObjPointCloud* cutCloud = CopyOf(cut);
    doc->AddObject(&cloud, cutCloud, 1);
    cutCloud->SetStatus("Cut");
    cutCloud->SetColor(CutColour);
    CObjPointCloud* lineCloud = CopyOf(prepLine);
    doc->AddObject(&cloud, lineCloud, 1);
    lineCloud->SetStatus("Prepline");
    lineCloud->SetColor(PreplineColour);
    // A polyline joins points in stored order, which is why CopyOf must keep the finder's order.
    lineCloud->SetDisplayMode(kPolylineMode);
}

void CORVAFeatureDetection::DetectSharpEdgesCommand(const std::vector<CORVAObject*>& selection)
{
    // Only the first entry counts: when it is null nothing opens, even if later entries hold
    // objects.
    if (!selection.empty() && selection.front())
        DetectSharpEdges(*selection.front());
}

void CORVAFeatureDetection::DetectSharpEdges(CORVAObject& object)
{
    // A local copy keeps the callable alive while it runs, even if the slot is replaced meanwhile.
    const std::function<void(CORVAObject&)> open = Tools().openDetection;
    if (!open) {
        orvena::hooks::ReportNotInstalled("Sharp-edge detection tool");
        return;
    }
    open(object);
}

void CORVAFeatureDetection::ShowSharpEdgesTool()
{
    const std::function<void()> open = Tools().openSharpEdges;
    if (!open) {
        orvena::hooks::ReportNotInstalled("Sharp-edges tool");
        return;
    }
    open();
}
