/*
 * Turns picks on clouds and meshes into pending detections, each a primitive, its region cloud and
 * the picked object, kept at the same index in three parallel lists. A pick reads the window's
 * fields, scales them by the spacing of the work cloud and runs the detector of the current mode;
 * only a zero result extends the lists. Draw shows the pending entries, Undo pops the newest, and
 * OK passes ownership of them to the document, while Cancel destroys them. Meshes are detected on
 * clouds cached by object-list position, which go just before the base's window clean-up.
 */
#include "fitting/CFitDetectCylPickDlg.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/CORVAApp.h"
#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPlane.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSphere.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"
#include "pointcloud/CORVAEditFunc.h"

namespace {

// String 129, the key hint of the picking tools (status pane 1).
constexpr int kPickHintString = 129;
constexpr const char* kPickHintText = "LMB to pick, mouse to transform view, DoubleClick LMB to end";

// Applied to the angle field alone: the default of 10 degrees reaches the detectors as about
// 0.1745 radians.
constexpr float kDegreesToRadians = 0.017453292f;
// Start values of the fields. The grow radius and deviation are factors of the average point
// distance, so the same defaults serve coarse and dense clouds; the angle is in degrees.
constexpr float kGrowRadius = 3.5f;
constexpr float kMaxDeviation = 2.0f;
constexpr float kMaxAngle = 10.0f;

// The start value depends on the mode; a mode that is neither plane nor sphere gets the cylinder's
// 6.0, the same fallback as in the title and status texts.
float InitialRadiusOf(int mode)
{
    switch (mode) {
    case CFitDetectCylPickDlg::ModePlane:
        return 4.0f;
    case CFitDetectCylPickDlg::ModeSphere:
        return 7.0f;
    default:
        return 6.0f;
    }
}

const char* PrimitiveTextOf(int mode)
{
    switch (mode) {
    case CFitDetectCylPickDlg::ModePlane:
        return "Detected plane ";
    case CFitDetectCylPickDlg::ModeSphere:
        return "Detected sphere ";
    default:
        return "Detected cylinder ";
    }
}

constexpr uint32_t kPrimitiveColour = 0x0000FF;
constexpr uint32_t kRegionColour = 0x00FFFF;

}   // namespace

CFitDetectCylPickDlg::CFitDetectCylPickDlg() : CInteractionDlg(IDD) { pickMode = PickModeObjects; }

CFitDetectCylPickDlg::~CFitDetectCylPickDlg() = default;

const char* CFitDetectCylPickDlg::TitleOf(int mode)
{
    switch (mode) {
    case ModePlane:
        return "Detect Plane Using Picked Point";
    case ModeSphere:
        return "Detect Sphere Using Picked Point";
    default:
        return "Detect Cylinder Using Picked Point";
    }
}

// The base runs first. The cache is then sized to the object list, and the fields are filled
// through NumericLocale, the same helper that parses them again on every pick.
bool CFitDetectCylPickDlg::OnInitDialog()
{
    CInteractionDlg::OnInitDialog();
    ResizeCloudCache();
    if (CToolWindow* w = GetWindow()) {
        w->SetCaption(TitleOf(m_nMode));
        w->SetItemText(IDC_INITIAL_RADIUS,
                       NumericLocale::Format("%.2f", static_cast<double>(InitialRadiusOf(m_nMode))));
        w->SetItemText(IDC_GROW_RADIUS, NumericLocale::Format("%.2f", static_cast<double>(kGrowRadius)));
        w->SetItemText(IDC_MAX_DEVIATION, NumericLocale::Format("%.2f", static_cast<double>(kMaxDeviation)));
        w->SetItemText(IDC_MAX_ANGLE, NumericLocale::Format("%.2f", static_cast<double>(kMaxAngle)));
        // Nothing is pending yet; UpdateButtons enables both buttons after the first successful
        // pick.
        w->EnableControl(IDOK, false);
        w->EnableControl(IDC_UNDO, false);
        for (int id : {IDC_INITIAL_RADIUS, IDC_GROW_RADIUS, IDC_MAX_DEVIATION, IDC_MAX_ANGLE})
            w->EnableControl(id, true);
    }
    if (m_pApp)
        m_pApp->SetStatusText(m_pApp->GetString(kPickHintString, kPickHintText), 1);
    return true;
}

// Reads the fields anew for each pick, so edits between two picks take effect. Parsing stops at
// the first field that fails, leaving the later members at their old values, so the caller must
// not use the parameters after false. Without a window it returns false and shows no message.
bool CFitDetectCylPickDlg::ReadParameters(Parameters& parameters) const
{
    const CToolWindow* w = GetWindow();
    if (!w)
        return false;
    const bool read = NumericLocale::ParseFloat(w->GetItemText(IDC_INITIAL_RADIUS), parameters.initialRadius) &&
                      NumericLocale::ParseFloat(w->GetItemText(IDC_GROW_RADIUS), parameters.growRadius) &&
                      NumericLocale::ParseFloat(w->GetItemText(IDC_MAX_DEVIATION), parameters.maxDeviation) &&
                      NumericLocale::ParseFloat(w->GetItemText(IDC_MAX_ANGLE), parameters.maxAngle);
    if (!read) {
        orvena::platform::Ui().Message(orvena::platform::NotNumericMessage, orvena::platform::MsgButtons::Ok);
        return false;
    }
    parameters.maxAngle *= kDegreesToRadians;
    return true;
}

// Run after each pick and each undo, so that OK and Undo follow the state of the lists.
void CFitDetectCylPickDlg::UpdateButtons()
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    const bool pending = !m_Primitives.empty() && !m_RegionClouds.empty();
    w->EnableControl(IDOK, pending);
    w->EnableControl(IDC_UNDO, pending);
}

// Slots that remain keep their clouds when the list grows; slots cut off by a shorter list destroy
// theirs.
void CFitDetectCylPickDlg::ResizeCloudCache() { m_MeshClouds.resize(objects.size()); }

// Frees the clouds but keeps the slots, so a later request for a mesh would fill its slot again.
void CFitDetectCylPickDlg::DeleteCloudCache()
{
    for (std::unique_ptr<CObjPtCloud>& slot : m_MeshClouds)
        slot.reset();
}

// The mesh's position in the object list selects the slot; a mesh listed twice uses the slot of
// its first entry. The cache keeps ownership, so the returned pointer is valid only until the slot
// is reset or dropped.
CObjPtCloud* CFitDetectCylPickDlg::GetCloudForMesh(CObjTriMesh* mesh)
{
    const auto at = std::find(objects.begin(), objects.end(), static_cast<CORVAObject*>(mesh));
    if (!mesh || at == objects.end())
        return nullptr;
    const auto k = static_cast<size_t>(at - objects.begin());
    // The object list may have grown since the last resize; without this, index k could lie past
    // the end of the cache.
    if (m_MeshClouds.size() < objects.size())
        ResizeCloudCache();
    std::unique_ptr<CObjPtCloud>& slot = m_MeshClouds[k];
    if (!slot) {
        slot = std::make_unique<CObjPtCloud>();
        CORVAEditFunc().CopyMeshPointsToCloud(*mesh, *slot);
    }
    return slot.get();
}

// Works in three stages: find a work cloud, scale the parameters, run the detector. A pick that
// fails at any stage adds nothing, yet still refreshes the buttons. The fields are read only when
// an object was hit, so a pick into empty space brings up no numeric message.
void CFitDetectCylPickDlg::OnObjectPicked(CORVAObject* object, int pointIndex, int, const float*, int)
{
    Parameters parameters;
    CObjPtCloud* cloud = nullptr;
    if (object && ReadParameters(parameters)) {
        if (object->GetKind() == kindPtCloud)
            cloud = dynamic_cast<CObjPtCloud*>(object);
        else if (object->GetKind() == kindTriMesh)
            cloud = GetCloudForMesh(dynamic_cast<CObjTriMesh*>(object));
    }
    // A cloud without a spacing (fewer than two points) has no scale for the radii.
    const float spacing = cloud ? cloud->GetAveragePointDistance() : -1.0f;
    if (cloud && spacing > 0.0f) {
        // With a spacing of 0.2 the cylinder defaults give an initial radius of 6.0 x 0.2 = 1.2, a
        // grow radius of 0.7 and a deviation of 0.4. The angle has no length and is not scaled.
        const float initial = parameters.initialRadius * spacing;
        const float grow = parameters.growRadius * spacing;
        const float deviation = parameters.maxDeviation * spacing;
        auto region = std::make_unique<CObjPtCloud>();
        std::unique_ptr<CORVAObject> primitive;
        // Stays at -1 for a mode without a case, so such a pick adds nothing.
        int result = -1;
        switch (m_nMode) {
        case ModeCylinder: {
            auto cylinder = std::make_unique<CObjCylinder>(0);
            result = m_CylinderDetector.DetectFromPoint(*cloud, pointIndex, grow, initial, deviation,
                                                        parameters.maxAngle, *region, *cylinder);
            primitive = std::move(cylinder);
            break;
        }
        case ModePlane: {
            auto plane = std::make_unique<CObjPlane>(0);
            result = m_PlaneDetector.DetectFromPoint(*cloud, pointIndex, grow, initial, deviation, parameters.maxAngle,
                                                     *region, *plane, 0);
            primitive = std::move(plane);
            break;
        }
        case ModeSphere: {
            auto sphere = std::make_unique<CObjSphere>(0);
            result = m_SphereDetector.DetectFromPoint(*cloud, pointIndex, grow, initial, deviation, parameters.maxAngle,
                                                      *region, *sphere);
            primitive = std::move(sphere);
            break;
        }
        default:
            break;
        }
        // The primitive was moved here whatever the result; after a failure it and the region are
        // destroyed at the end of this block.
        if (result == 0 && primitive) {
            m_Primitives.push_back(std::move(primitive));
            m_RegionClouds.push_back(std::move(region));
            // The picked object is stored, not the work cloud: for a mesh, that cloud belongs to
            // the cache and goes with the window.
            m_Sources.push_back(object);
        }
    }
    UpdateButtons();
}

void CFitDetectCylPickDlg::Draw()
{
    glColor3f(1.0f, 0.0f, 0.0f);
    for (const std::unique_ptr<CObjPtCloud>& region : m_RegionClouds)
        region->Draw(1, 0);
    // Set again because the current colour is shared OpenGL state, which drawing the regions may
    // have changed.
    glColor3f(1.0f, 0.0f, 0.0f);
    for (const std::unique_ptr<CORVAObject>& primitive : m_Primitives)
        primitive->Draw(1, 0);
}

void CFitDetectCylPickDlg::OnCommand(int id, int notifyCode)
{
    if (id == IDC_UNDO && notifyCode == NotifyClicked)
        OnUndo();
}

void CFitDetectCylPickDlg::OnUndo()
{
    // All three lists are popped together, which keeps index j pointing at one detection; on empty
    // lists nothing is popped.
    if (!m_Primitives.empty() && !m_RegionClouds.empty()) {
        m_Primitives.pop_back();
        m_RegionClouds.pop_back();
        m_Sources.pop_back();
    }
    UpdateButtons();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
}

// Adds primitive and region of each detection in pick order, so the first pick in plane mode
// becomes "Detected plane 1" with "Region Cloud 1". The undo step is opened before the first
// object is added, so that it covers them all.
void CFitDetectCylPickDlg::OnOK()
{
    if (m_pDoc) {
        m_pDoc->BeginUndoStep(TitleOf(m_nMode));
        for (size_t j = 0; j < m_Primitives.size(); ++j) {
            const int number = static_cast<int>(j + 1);
            // Gives up ownership before the document takes the pointer; otherwise clearing the
            // list below would delete an object that the document holds.
            CORVAObject* primitive = m_Primitives[j].release();
            m_pDoc->AddObject(m_Sources[j], primitive, 1);
            primitive->SetStatus(StrPrintf("%s%d", PrimitiveTextOf(m_nMode), number));
            primitive->SetColor(kPrimitiveColour);
            CObjPtCloud* region = m_RegionClouds[j].release();
            m_pDoc->AddObject(m_Sources[j], region, 1);
            region->SetStatus(StrPrintf("Region Cloud %d", number));
            region->SetColor(kRegionColour);
            region->SetMosaicIndex(region->GetId());
        }
    }
    // After the loop the owning lists hold only null pointers. Without a document they still own
    // the detections, and clearing destroys them.
    m_Primitives.clear();
    m_RegionClouds.clear();
    m_Sources.clear();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(1);
    // Must stay last: destroying the window leads to PostNcDestroy, whose base handling deletes
    // the tool.
    DestroyWindow();
}

void CFitDetectCylPickDlg::OnCancel()
{
    m_Primitives.clear();
    m_RegionClouds.clear();
    m_Sources.clear();
    DestroyWindow();
}

// The cache is emptied first, as no member may be touched once the base has deleted the tool.
void CFitDetectCylPickDlg::PostNcDestroy()
{
    DeleteCloudCache();
    CInteractionDlg::PostNcDestroy();
}
