/*
 * Steps through precomputed plane sections of a list of objects and can hand copies of them to the
 * document. SetRequest must fill the inputs before OnInitDialog cuts the slices, hides the objects
 * and calls SelectSlice, which points m_pCurrentSections into slicer.sliceSets. Drawing, picking,
 * the extent and OnStore then work from that pointer, while the slider and the position field
 * change it through MakeCurrent. Copies wait in storedSlices until PostNcDestroy, which adds them
 * to the document if OnOK set okFlag, then restores visibility and rotation centre.
 */
#include "analysis/inspection/CAnaSliceObjDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/ToolSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/ObjectBoxes.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "platform/StandardDialogs.h"

namespace tools = orvena::document::tools;

namespace {

// Display mode of the polylines the slices of meshes are added as.
constexpr int kPolylineDisplayMode = 5;
// SetDrawColour writes this alpha whatever its scale, so the sections get it as well as the dimmed
// objects.
constexpr float kDimmedAlpha = 0.3f;

const std::vector<CORVAObject*>& NoSections()
{
    // Static, because CurrentSections returns a reference that has to outlive the call.
    static const std::vector<CORVAObject*> none;
    return none;
}

// Unpacks a colour with red in the lowest byte: 0x0000FF at scale 1/3 gives red 0.333, green 0 and
// blue 0. The alpha is not scaled.
void SetDrawColour(uint32_t colour, float scale)
{
    const float rgba[4] = {static_cast<float>(colour & 0xFF) / 255.0f * scale,
                           static_cast<float>((colour >> 8) & 0xFF) / 255.0f * scale,
                           static_cast<float>((colour >> 16) & 0xFF) / 255.0f * scale, kDimmedAlpha};
    glColor4fv(rgba);
    // Set next to the current colour so that the tint also reaches lit drawing, which takes its
    // diffuse colour from the material unless colour tracking is on.
    glMaterialfv(GL_FRONT, GL_DIFFUSE, rgba);
}

}   // namespace

CAnaSliceObjDlg::CAnaSliceObjDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

// Defined here, where CObjPtCloud.h is included, because destroying storedSlices needs the
// complete type and the header only declares it.
CAnaSliceObjDlg::~CAnaSliceObjDlg() = default;

void CAnaSliceObjDlg::SetRequest(const SlicingToolRequest& request)
{
    sliceObjects = request.objects;
    for (int k = 0; k < 3; ++k) {
        planeCentre[k] = request.point[k];
        planeNormal[k] = request.normal[k];
    }
    noCloud = request.onlyMeshes;
    sliceDistance = request.sliceDistance;
    neighbourhoodFactor = request.factor;
}

const std::vector<CORVAObject*>& CAnaSliceObjDlg::CurrentSections() const
{
    return m_pCurrentSections ? *m_pCurrentSections : NoSections();
}

bool CAnaSliceObjDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    CToolWindow* w = GetWindow();
    if (w)
        w->SetCaption(Caption);

    int32_t count = 0;
    int32_t offset = -1;
    const int result = slicer.SliceObjects(sliceObjects, planeCentre, planeNormal, sliceDistance, neighbourhoodFactor,
                                           count, offset);
    // Only wrong parameters bring up a message; any other result but SliceOk just leaves the tool
    // with zero slices.
    if (result == CORVASlicing::SliceWrongParameters)
        orvena::platform::Ui().Message(WrongParametersText);
    sliceCount = result == CORVASlicing::SliceOk ? count : 0;
    // The offset counts from 0 and the slice from 1. With 10 slices, offset 4 opens slice 5 and
    // puts the slider at 10 - 5 + 1 = 6.
    currentSlice = sliceCount > 0 ? offset + 1 : 0;
    if (w) {
        const bool any = sliceCount > 0;
        // The upper end is held at 1 so that the range stays valid without slices.
        w->SetSliderRange(IDC_SLIDER, 1, std::max(sliceCount, 1));
        w->SetSliderPos(IDC_SLIDER, any ? sliceCount - currentSlice + 1 : 1);
        w->SetItemText(IDC_POSITION, any ? StrPrintf("%d", currentSlice) : std::string());
        w->EnableControl(IDC_SLIDER, any);
        w->EnableControl(IDC_POSITION, any);
        w->EnableControl(IDC_STORE, any);
        w->SetCheck(IDC_SHOW_OBJECTS, 0);
    }

    savedVisibility.clear();
    for (CORVAObject* object : sliceObjects) {
        // A null object still gets an entry, which keeps savedVisibility index for index with
        // sliceObjects for the restore in PostNcDestroy.
        savedVisibility.push_back(object ? object->GetVisible() : 0);
        if (object)
            object->SetVisible(0);
    }
    // Has to be read before SelectSlice, which moves the rotation centre to the first slice shown.
    if (m_pView)
        m_pView->GetOpenGL().GetRotationCenter(savedRotationCentre);
    SelectSlice();

    tools::SetStatus(m_pApp, tools::LoadString(m_pApp, tools::PickHintString, tools::PickHintText), 1);
    tools::RedrawViews(m_pDoc);
    return true;
}

// Makes currentSlice take effect for drawing and picking. The pointer it sets stays valid only
// while slicer.sliceSets is unchanged; slicing runs once, in OnInitDialog, before the first call.
void CAnaSliceObjDlg::SelectSlice()
{
    // Picked points belong to the slice left behind; with the count at 0 the next Draw also clears
    // the banner.
    pickCount = 0;
    if (currentSlice < 1 || currentSlice > static_cast<int>(slicer.sliceSets.size())) {
        m_pCurrentSections = nullptr;
        SetObjectList({});
        return;
    }
    m_pCurrentSections = &slicer.sliceSets[static_cast<size_t>(currentSlice - 1)];
    SetObjectList(*m_pCurrentSections);
    // The centre is the mean over the points of all clouds, not over cloud centres: three points
    // at x = 0 and one at x = 4 give 1. Sums are kept in double so that many float coordinates add
    // up without losing precision.
    double sum[3] = {0.0, 0.0, 0.0};
    size_t points = 0;
    for (const CORVAObject* section : *m_pCurrentSections) {
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(section);
        if (!cloud)
            continue;
        for (const CORVAPt& p : cloud->m_vPoints) {
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
        points += cloud->m_vPoints.size();
    }
    // A slice without points keeps the rotation centre it found.
    if (points == 0 || !m_pView)
        return;
    const float centre[3] = {static_cast<float>(sum[0] / static_cast<double>(points)),
                             static_cast<float>(sum[1] / static_cast<double>(points)),
                             static_cast<float>(sum[2] / static_cast<double>(points))};
    m_pView->SetRotationCenter(centre);
}

// Leaves the controls alone: each caller first brings the other control into line, the slider
// handler the field and the field handler the slider.
void CAnaSliceObjDlg::MakeCurrent(int slice)
{
    currentSlice = slice;
    SelectSlice();
    tools::RedrawViews(m_pDoc);
}

void CAnaSliceObjDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_SLIDER && notifyCode == NotifyScroll)
        OnVScroll();
    else if (id == IDC_POSITION && notifyCode == NotifyKillFocus)
        OnKillFocusPosition();
    else if (id == IDC_STORE && notifyCode == NotifyClicked)
        OnStore();
    else if (id == IDC_SHOW_OBJECTS && notifyCode == NotifyClicked)
        OnShowObjects();
}

void CAnaSliceObjDlg::OnVScroll()
{
    CToolWindow* w = GetWindow();
    if (!w || sliceCount < 1)
        return;
    // Inverse of the mapping in OnInitDialog: with 10 slices, position 1 gives slice 10 and
    // position 10 gives slice 1.
    const int slice = std::clamp(sliceCount - w->GetSliderPos(IDC_SLIDER) + 1, 1, sliceCount);
    if (slice == currentSlice)
        return;
    w->SetItemText(IDC_POSITION, StrPrintf("%d", slice));
    MakeCurrent(slice);
}

void CAnaSliceObjDlg::OnKillFocusPosition()
{
    CToolWindow* w = GetWindow();
    if (!w || sliceCount < 1)
        return;
    int typed = 0;
    // A text that is no number keeps the current slice.
    const int slice = NumericLocale::ParseInt(w->GetItemText(IDC_POSITION), typed) ? std::clamp(typed, 1, sliceCount)
                                                                                   : currentSlice;
    // Written back even when the slice stays the same, so unreadable or out-of-range text is
    // replaced: with 10 slices, 99 becomes 10.
    w->SetItemText(IDC_POSITION, StrPrintf("%d", slice));
    if (slice == currentSlice)
        return;
    w->SetSliderPos(IDC_SLIDER, sliceCount - slice + 1);
    MakeCurrent(slice);
}

// Draw reads the check box itself, so a redraw is all that is needed.
void CAnaSliceObjDlg::OnShowObjects() { tools::RedrawViews(m_pDoc); }

void CAnaSliceObjDlg::OnStore()
{
    if (!m_pCurrentSections)
        return;
    // Raised once per press, so all clouds of one press share a suffix: status "A" becomes "A_3"
    // on the third. Storing the same slice twice keeps both sets.
    ++storeCounter;
    for (const CORVAObject* section : *m_pCurrentSections) {
        const auto* cloud = dynamic_cast<const CObjPtCloud*>(section);
        if (!cloud)
            continue;
        auto copy = std::make_unique<CObjPtCloud>(*cloud);
        // SourceOf needs this index in ApplyStoredSlices to find the object the copy was cut from.
        copy->SetSourceIndex(cloud->GetSourceIndex());
        copy->SetStatus(StrPrintf("%s_%d", cloud->GetStatus().c_str(), storeCounter));
        storedSlices.push_back(std::move(copy));
    }
}

// Works for the shown sections and the stored copies alike, as both carry an index into
// sliceObjects. The result can also be null when the list entry itself is null.
CORVAObject* CAnaSliceObjDlg::SourceOf(const CORVAObject& section) const
{
    const int index = section.GetSourceIndex();
    return index >= 0 && index < static_cast<int>(sliceObjects.size()) ? sliceObjects[static_cast<size_t>(index)]
                                                                       : nullptr;
}

void CAnaSliceObjDlg::OnObjectPicked(CORVAObject* object, int, int, const float p[3], int)
{
    if (!object)
        return;
    // After a finished pair, 2 becomes 0 and this click starts a new pair; 1 stays 1 and this
    // click completes it.
    pickCount %= 2;
    if (pickCount == 1) {
        for (int k = 0; k < 3; ++k) {
            previousPoint[k] = latestPoint[k];
            latestPoint[k] = p[k];
        }
        pickCount = 2;
        // Example: picks at (0, 0, 0) and (3, 4, 0) show 5.00000.
        const double dx = static_cast<double>(latestPoint[0]) - previousPoint[0];
        const double dy = static_cast<double>(latestPoint[1]) - previousPoint[1];
        const double dz = static_cast<double>(latestPoint[2]) - previousPoint[2];
        banner = StrPrintf("Points distance: %.5f", std::sqrt(dx * dx + dy * dy + dz * dz));
        return;
    }
    for (int k = 0; k < 3; ++k)
        latestPoint[k] = p[k];
    pickCount = 1;
    const CORVAObject* source = SourceOf(*object);
    // Shows the name of the cut object, or the section's own name when no source is found.
    banner = StrPrintf("Cloud name: %s,  X: %f  Y: %f  Z: %f", (source ? source : object)->GetName().c_str(),
                       static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]));
}

uint32_t CAnaSliceObjDlg::DisplayColour(const CORVAObject& object)
{
    return object.m_nMosaicFlag ? CORVAView::GetPaletteColor(object.GetMosaicIndex()) : object.GetColor();
}

void CAnaSliceObjDlg::DrawObjectsDimmed()
{
    for (CORVAObject* object : sliceObjects) {
        if (!object)
            continue;
        SetDrawColour(DisplayColour(*object), 1.0f / 3.0f);
        object->Draw(1, 0);
    }
}

void CAnaSliceObjDlg::DrawSliceClouds()
{
    for (CORVAObject* section : CurrentSections()) {
        const CORVAObject* source = SourceOf(*section);
        SetDrawColour(DisplayColour(source ? *source : *section), 1.0f);
        section->Draw(1, 0);
    }
}

void CAnaSliceObjDlg::Draw()
{
    if (!m_pCurrentSections)
        return;
    // The lighting bit covers the material that SetDrawColour changes, and the current bit covers
    // the colour.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    CToolWindow* w = GetWindow();
    if (w && w->GetCheck(IDC_SHOW_OBJECTS) == 1)
        DrawObjectsDimmed();
    DrawSliceClouds();
    glPopAttrib();
    // Puts the current sections back as the pickable list if something else replaced it since
    // SelectSlice.
    if (objects != *m_pCurrentSections)
        SetObjectList(*m_pCurrentSections);

    if (pickCount == 0)
        banner.clear();
    const float size = tools::DefaultPointSize(m_pApp) + 3.0f;
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
    // Unlit, so that the markers and the line show their plain glColor values.
    glDisable(GL_LIGHTING);
    if (pickCount == 2) {
        glEnable(GL_LINE_STIPPLE);
        // Dashes of four pixels on and four off.
        glLineStipple(1, 0x0F0F);
        glLineWidth(2.0f);
        glColor3f(0.0f, 1.0f, 1.0f);
        glBegin(GL_LINES);
        glVertex3fv(latestPoint);
        glVertex3fv(previousPoint);
        glEnd();
        glLineWidth(1.0f);
        glDisable(GL_LINE_STIPPLE);
    }
    if (pickCount >= 1) {
        glColor3f(1.0f, 0.0f, 0.0f);
        glPointSize(size);
        glBegin(GL_POINTS);
        glVertex3fv(latestPoint);
        if (pickCount == 2)
            glVertex3fv(previousPoint);
        glEnd();
    }
    glPopAttrib();
    DrawStatusBanner(banner);
}

bool CAnaSliceObjDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    // Covers the current sections only, even while the source objects are drawn too.
    return orvena::objects::UnionOfBoxes(CurrentSections(), xMin, xMax, yMin, yMax, zMin, zMax);
}

void CAnaSliceObjDlg::OnOK()
{
    // Set before the base call so that PostNcDestroy finds it whenever the base ends the dialog.
    okFlag = true;
    CInteractionDlg::OnOK();
}

void CAnaSliceObjDlg::ApplyStoredSlices()
{
    if (storedSlices.empty() || !m_pDoc)
        return;
    const bool kodSetting = m_pApp && m_pApp->m_Settings.m_nKOD == 1;
    orvena::platform::KeepOldDataRequest request{.title = KeepOldDataTitle,
                                                 .keepOldData = kodSetting || noCloud ? 1 : 0};
    // A declined question leaves the document untouched, and the caller then discards the copies.
    // The undo step is opened only after this point, so declining adds none.
    if (!orvena::platform::AskKeepOldData(request))
        return;
    CORVADoc& doc = *m_pDoc;
    doc.BeginUndoStep(KeepOldDataTitle);
    for (std::unique_ptr<CObjPtCloud>& stored : storedSlices) {
        // Kept aside and set again after the add, so the cloud ends up with its stored status
        // whatever AddObject does to it.
        const std::string status = stored->GetStatus();
        CORVAObject* source = SourceOf(*stored);
        // Ownership leaves storedSlices here; the vector keeps a null entry until it is cleared.
        CObjPtCloud* cloud = stored.release();
        doc.AddObject(source, cloud, 1);
        // Without a source, the new id is recorded explicitly, in the undo sink if there is one
        // and otherwise in the document's own undo.
        if (!source) {
            if (CORVAUndoSink* sink = doc.GetUndoSink())
                sink->RecordNewObjectId(cloud->GetId());
            else
                doc.m_Undo.AddCreatedObjectId(cloud->GetId());
        }
        if (noCloud)
            cloud->SetDisplayMode(kPolylineDisplayMode);
        cloud->SetStatus(status);
    }
    storedSlices.clear();
    if (request.keepOldData == 0)
        for (CORVAObject* object : sliceObjects)
            orvena::document::TakeOutIntoUndo(doc, object);
    doc.UpdateAllViews(0);
}

void CAnaSliceObjDlg::PostNcDestroy()
{
    // Dropped first, together with the pick list, so that a redraw during the steps below finds no
    // sections to draw.
    m_pCurrentSections = nullptr;
    SetObjectList({});
    if (okFlag)
        ApplyStoredSlices();
    storedSlices.clear();
    // Bounded by both lists, so nothing is restored if OnInitDialog never filled savedVisibility.
    for (size_t i = 0; i < sliceObjects.size() && i < savedVisibility.size(); ++i)
        if (sliceObjects[i])
            sliceObjects[i]->SetVisible(savedVisibility[i]);
    if (m_pView)
        m_pView->SetRotationCenter(savedRotationCentre);
    tools::RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}

namespace orvena::analysis {

CORVASlicing::SlicingToolOpener RegisterSlicingTool()
{
    return CORVASlicing::SetSlicingToolOpener([](const SlicingToolRequest& request) {
        auto* tool = new CAnaSliceObjDlg;
        // Must precede Create, because OnInitDialog slices with the values stored here.
        tool->SetRequest(request);
        tool->Create(CAnaSliceObjDlg::IDD);
        tool->ShowWindow();
    });
}

}   // namespace orvena::analysis
