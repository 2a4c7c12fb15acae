/*
 * Runs an interactive tool that proposes scanner positions, imports the scan taken for each and
 * draws what the planner found. Start-up hides the selected objects, collects their point clouds
 * in m_vScans and starts the planner, which appends accepted scans to that vector. Adding or
 * skipping a scan fetches the next proposal, and HandleResult turns the result code into controls,
 * status text and, unless the scan was refused, a new display set. Two such sets are filled in
 * turn, so the latest state can be compared with the one before. Accepted scans belong to the tool
 * until OK hands them to the document.
 */
#include "scanners/range/CQRXReScanDlg.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "document/FileHost.h"
#include "document/ToolSupport.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "objects/document/ObjectCommand.h"
#include "platform/Services.h"
#include "scanners/range/CQRXMain.h"
#include "scanners/range/CQRXReScan.h"

using namespace orvena::document::tools;

namespace {

constexpr const char* UndoLabel = "Re-Scan";

std::string ProposalText(int tilt, int rotation)
{
    char text[96];
    std::snprintf(text, sizeof text, "Re-scan using tilt: %d and rotation: %d", tilt, rotation);
    return text;
}

// Emits just the two vertices, so the caller must have glBegin(GL_LINES) open. The segment
// measures `length` only when the direction has unit length; a zero direction gives a segment of
// no extent.
void Line(const float* from, const float* direction, float length)
{
    glVertex3f(from[0], from[1], from[2]);
    glVertex3f(from[0] + length * direction[0], from[1] + length * direction[1], from[2] + length * direction[2]);
}

void CopyThree(const float* from, float* to) { std::copy(from, from + 3, to); }

}   // namespace

CQRXReScanDlg::CQRXReScanDlg() : CInteractionDlg(IDD), m_pPlanner(std::make_unique<CQRXReScan>())
{
    pickMode = PickModeNone;
}

CQRXReScanDlg::~CQRXReScanDlg()
{
    // A tool deleted without OK or Cancel still owns what it imported.
    DeleteImportedScans();
}

// The planner appends behind the clouds of the selection, so the first m_nSelectedScans entries of
// m_vScans are borrowed and the rest belong to the tool. With 2 selected clouds and 3 accepted
// scans the vector holds 5 entries and the last 3 are returned.
std::vector<CORVAObject*> CQRXReScanDlg::GetImportedScans() const
{
    // The planner's takings: nothing before the first planning run.
    const auto first = m_vScans.begin() + std::min<std::ptrdiff_t>(m_nSelectedScans, std::ssize(m_vScans));
    return {first, m_vScans.end()};
}

// Cutting the vector back and rebuilding the object list right after the deletes leaves no
// dangling pointer in either. A second call finds nothing to delete, which matters because Cancel
// and then the destructor both come through here.
void CQRXReScanDlg::DeleteImportedScans()
{
    for (CORVAObject* scan : GetImportedScans())
        delete scan;
    m_vScans.resize(std::min(m_vScans.size(), static_cast<size_t>(m_nSelectedScans)));
    SyncObjectList();
}

// Rebuilds the tail of the object list from m_vScans. The two counts differ: m_nSelected covers
// the whole selection, nulls and other object types included, while m_nSelectedScans covers its
// point clouds. Two clouds and a mesh give 3 and 2. Before start-up has set them there is nothing
// to cut at, hence the early return.
void CQRXReScanDlg::SyncObjectList()
{
    if (!m_bStarted)
        return;
    // The selection stays as it was given; the planner's takings follow it.
    objects.resize(std::min(objects.size(), static_cast<size_t>(m_nSelected)));
    for (CORVAObject* scan : GetImportedScans())
        objects.push_back(scan);
}

bool CQRXReScanDlg::OnInitDialog()
{
    if (CToolWindow* w = GetWindow())
        w->SetCaption(Caption);
    CInteractionDlg::OnInitDialog();
    orvena::platform::WaitCursor wait;
    m_SavedVisibility.clear();
    m_vScans.clear();
    for (CORVAObject* object : objects) {
        // A null object gets an entry too, so that index k means the same object here and in
        // PostNcDestroy.
        m_SavedVisibility.push_back(object ? object->GetVisible() : 0);
        if (!object)
            continue;
        object->SetVisible(0);
        // Only range scans carry a scan position; anything else selected
        // is hidden with them but not planned from.
        if (auto* scan = dynamic_cast<CObjPtCloud*>(object))
            m_vScans.push_back(scan);
    }
    // Both counts must be fixed before Start runs: they mark where the selection ends, and
    // afterwards both lists can grow.
    m_nSelected = static_cast<int>(objects.size());
    m_nSelectedScans = static_cast<int>(m_vScans.size());
    m_bStarted = true;
    // The planner keeps a pointer to m_vScans itself, not a copy, so scans it accepts later show
    // up in this vector.
    const int rc = m_pPlanner->Start(m_vScans, m_nTilt, m_nRotation);
    SyncObjectList();
    if (rc == CQRXReScan::NoPosition) {
        // View switching stays off in all outcomes of start-up, because at most one display set
        // has been filled by then. OnAddScan turns it on.
        EnableControls(true, false, false, false, false);
        SetStatusText(CompletedText);
        UpdateDisplay();
    } else if (rc == CQRXReScan::Ok) {
        EnableControls(true, false, true, true, true);
        SetStatusText(ProposalText(m_nTilt, m_nRotation));
        UpdateDisplay();
    } else {
        EnableControls(false, false, false, false, false);
        SetStatusText(StartFailedText);
    }
    if (CToolWindow* w = GetWindow()) {
        w->SetCheck(IDC_DIRECTIONS_OFF, 0);
        w->SetCheck(IDC_DIRECTIONS_CENTER, 1);
        w->SetCheck(IDC_DIRECTIONS_POINTS, 0);
    }
    DoDataExchange(false);
    RedrawViews(m_pDoc);
    return true;
}

// Works in one direction, from members to window; a call to save returns at once because
// DrawDisplaySet reads the check boxes directly. The toggle button is labelled with the set it
// would switch to, not the one on show.
void CQRXReScanDlg::DoDataExchange(bool saveAndValidate)
{
    CToolWindow* w = GetWindow();
    if (!w || saveAndValidate)
        return;
    w->SetItemText(IDC_STATUS, m_strStatus);
    w->SetItemText(IDC_TOGGLE_VIEW, m_bShowPrevious ? LatestText : PreviousText);
}

void CQRXReScanDlg::OnCommand(int id, int notifyCode)
{
    if (notifyCode != NotifyClicked)
        return;
    switch (id) {
    case IDC_ADD_SCAN:
        OnAddScan();
        break;
    case IDC_TOGGLE_VIEW:
        OnToggleView();
        break;
    case IDC_ALIGN_VIEW:
        OnAlignView();
        break;
    case IDC_DIRECTIONS_OFF:
    case IDC_DIRECTIONS_CENTER:
    case IDC_DIRECTIONS_POINTS:
        OnDirections();
        break;
    case IDC_SKIP_SCAN:
        OnSkipScan();
        break;
    default:
        break;
    }
}

void CQRXReScanDlg::SetStatusText(const std::string& text)
{
    // Kept in the member as well, so that DoDataExchange can write the text again and a call
    // without a window does not lose it.
    m_strStatus = text;
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_STATUS, text);
}

void CQRXReScanDlg::EnableControls(bool ok, bool toggle, bool addScan, bool alignView, bool skipScan)
{
    CToolWindow* w = GetWindow();
    if (!w)
        return;
    w->EnableControl(IDOK, ok);
    w->EnableControl(IDC_TOGGLE_VIEW, toggle);
    w->EnableControl(IDC_ADD_SCAN, addScan);
    w->EnableControl(IDC_ALIGN_VIEW, alignView);
    w->EnableControl(IDC_SKIP_SCAN, skipScan);
}

// Expects m_nTilt and m_nRotation to hold the planner's answer already. A positioning error
// changes nothing in the planner, so the proposal, status text and display sets stay as they are
// and false is returned. The other results each fill a new display set.
bool CQRXReScanDlg::HandleResult(int result)
{
    CToolWindow* w = GetWindow();
    switch (result) {
    case CQRXReScan::Ok:
        if (w)
            w->EnableControl(IDOK, true);
        UpdateDisplay();
        SetStatusText(ProposalText(m_nTilt, m_nRotation));
        return true;
    case CQRXReScan::NoPosition:
        // The toggle button is left alone, so the last two states can still be compared when no
        // position remains.
        if (w) {
            w->EnableControl(IDC_ADD_SCAN, false);
            w->EnableControl(IDC_ALIGN_VIEW, false);
            w->EnableControl(IDC_SKIP_SCAN, false);
        }
        UpdateDisplay();
        SetStatusText(CompletedText);
        return true;
    case CQRXReScan::PositioningError:
        orvena::platform::Ui().Message(PositioningErrorText, orvena::platform::MsgButtons::Ok);
        return false;
    default:
        if (w)
            w->EnableControl(IDC_ADD_SCAN, false);
        UpdateDisplay();
        SetStatusText(CalculationFailedText);
        orvena::platform::Ui().Message(CalculationFailedText, orvena::platform::MsgButtons::Ok);
        return true;
    }
}

void CQRXReScanDlg::OnAddScan()
{
    orvena::platform::WaitCursor wait;
    auto cloud = std::make_unique<CObjPtCloud>();
    // A cancelled file dialog ends here just like a file that cannot be read; the proposal stands
    // and can be tried again.
    if (ImportScan(m_nTilt, m_nRotation, *cloud) != 0)
        return;
    if (CToolWindow* w = GetWindow())
        w->EnableControl(IDC_TOGGLE_VIEW, true);
    CObjPtCloud* scan = cloud.get();
    // The unique_ptr keeps ownership during the call, since a refused cloud is still ours to free.
    // After any other result `scan` must not be used, because the planner may already have deleted
    // it.
    const int rc = m_pPlanner->AddScan(scan, m_nTilt, m_nRotation);
    if (rc == CQRXReScan::PositioningError) {
        HandleResult(rc);
        return;   // the cloud was not taken and goes with `cloud`
    }
    // Taken: appended to the scans, or deleted as a scan of a used position.
    cloud.release();
    SyncObjectList();
    HandleResult(rc);
    RedrawViews(m_pDoc);
}

void CQRXReScanDlg::OnSkipScan()
{
    // No scan changes hands here, so the object list needs no sync.
    const int rc = m_pPlanner->SkipPosition(m_nTilt, m_nRotation);
    HandleResult(rc);
    RedrawViews(m_pDoc);
}

void CQRXReScanDlg::OnToggleView()
{
    m_bShowPrevious = !m_bShowPrevious;
    if (CToolWindow* w = GetWindow())
        w->SetItemText(IDC_TOGGLE_VIEW, m_bShowPrevious ? LatestText : PreviousText);
    RedrawViews(m_pDoc);
}

void CQRXReScanDlg::OnDirections() { RedrawViews(m_pDoc); }

void CQRXReScanDlg::OnAlignView() { AlignViewTo(ShownSet()); }

// Tilt 5 and rotation 30 give "tilt_05_rot_030", looked up in the data folder first as ".3d", then
// as ".3dv". A file counts as found when it opens for reading, so one that exists but cannot be
// opened is passed over and the user is asked instead.
int CQRXReScanDlg::FindScanFile(int tilt, int rotation, std::string& path) const
{
    char name[64];
    std::snprintf(name, sizeof name, "tilt_%02d_rot_%03d", tilt, rotation);
    const std::filesystem::path folder = orvena::document::GetFileHost().GetDataPath();
    for (const char* extension : {".3d", ".3dv"}) {
        const std::filesystem::path candidate = folder / (std::string(name) + extension);
        if (std::ifstream(candidate, std::ios::binary)) {
            path = candidate.string();
            return 0;
        }
    }
    return -1;
}

int CQRXReScanDlg::ImportScan(int tilt, int rotation, CObjPtCloud& cloud)
{
    orvena::document::FileHost& host = orvena::document::GetFileHost();
    std::string found;
    if (FindScanFile(tilt, rotation, found) != 0) {
        orvena::platform::FileDialogRequest request;
        char title[96];
        std::snprintf(title, sizeof title, "Import Scandata with tilt = %d, rot = %d", tilt, rotation);
        request.title = title;
        request.filters = {{"Q.R.X. Scanfiles (*.3d;*.3dv)", "*.3d;*.3dv"}, {"All Files (*.*)", "*.*"}};
        request.folder = host.GetDataPath();
        request.pathMustExist = true;
        std::vector<std::filesystem::path> chosen;
        if (!orvena::platform::Ui().OpenFiles(request, chosen) || chosen.empty())
            return -1;
        found = chosen.front().string();
    }
    const std::filesystem::path path(found);
    std::string extension = path.extension().string();
    // The extension comes with its dot, which is dropped before lower-casing, so "SCAN.3DV"
    // compares as "3dv". The dialog's "All Files" filter lets other types through; those, and
    // names without an extension, are refused below.
    if (!extension.empty())
        extension.erase(0, 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string baseName = path.stem().string();
    // The Trafoparams of a ".3dv" are looked up in the data folder, so the
    // folder of the chosen file becomes it first.
    host.SetDataPath(path.parent_path().string());
    int binary = 0;
    if (extension == "3d")
        binary = CQRXMain::BinaryScan;
    else if (extension == "3dv")
        binary = CQRXMain::TextScan;
    else
        return -1;
    // A temporary reader object does the import; it is given the tool's document and application
    // before it reads.
    CQRXMain main;
    main.m_pDoc = m_pDoc;
    main.m_pApp = m_pApp;
    if (main.ReadAndPrepareScan(path.string(), baseName, cloud, binary) != 0)
        return -1;
    cloud.SetName(baseName);
    cloud.SetStatus(ImportedStatus);
    return 0;
}

void CQRXReScanDlg::UpdateDisplay()
{
    // An even count writes A, an odd one B, so each update overwrites the older set and the other
    // survives as the previous view. The sets hold copies because the planner reuses its members
    // in the next run.
    DisplaySet& set = (m_nDisplays % 2 == 0) ? m_SetA : m_SetB;
    set.mesh = m_pPlanner->GetFastMesh();
    set.border = m_pPlanner->GetHoleBorder();
    set.samples = m_pPlanner->GetHoleSamples();
    CopyThree(m_pPlanner->GetViewDirection(), set.direction);
    CopyThree(m_pPlanner->GetSecondDirection(), set.second);
    CopyThree(m_pPlanner->GetHoleCentre(), set.centre);
    CopyThree(m_pPlanner->GetHoleNormal(), set.normal);
    ++m_nDisplays;
}

// After three updates A holds the third and B the second: the latest view shows A, the previous
// view B.
bool CQRXReScanDlg::ShowsSetA() const
{
    // Odd counts last wrote A, even ones (above 0) B; before the first
    // update both are empty.
    const bool latestIsA = (m_nDisplays % 2) == 1;
    return m_bShowPrevious ? !latestIsA : latestIsA;
}

void CQRXReScanDlg::Draw() { DrawDisplaySet(ShowsSetA() ? m_SetA : m_SetB); }

void CQRXReScanDlg::DrawDisplaySet(DisplaySet& set)
{
    if (!set.mesh.m_vPoints.empty()) {
        float rgb[3];
        orvena::objects::ObjectColourToRgb(set.mesh.GetColor(), rgb);
        // Set both as current colour and as material, so the mesh keeps its colour whether
        // lighting is off or on.
        const GLfloat diffuse[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
        glColor3fv(rgb);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
        set.mesh.Draw(1, 0);
    }
    const float base = DefaultPointSize(m_pApp);
    if (!set.border.m_vPoints.empty()) {
        glColor3f(1.0f, 0.0f, 0.5f);
        glPointSize(2.0f);
        glBegin(GL_LINE_LOOP);
        for (const CORVAPt& p : set.border.m_vPoints)
            glVertex3f(p.x, p.y, p.z);
        glEnd();
    }
    const std::vector<CORVAPt>& samples = set.samples.m_vPoints;
    if (!samples.empty()) {
        glPointSize(base + 3.0f);
        glBegin(GL_POINTS);
        // Colours follow the planner's visibility classes: blue faces away, red is blocked along
        // the viewing direction, magenta along the second direction only, and green is visible.
        for (const CORVAPt& p : samples) {
            switch (p.tag) {
            case CQRXReScan::FacesAway:
                glColor3f(0.0f, 0.0f, 1.0f);
                break;
            case CQRXReScan::BlockedAlongView:
                glColor3f(1.0f, 0.0f, 0.0f);
                break;
            case CQRXReScan::BlockedAlongSecond:
                glColor3f(1.0f, 0.0f, 1.0f);
                break;
            case CQRXReScan::Visible:
                glColor3f(0.0f, 1.0f, 0.0f);
                break;
            default:
                break;
            }
            glVertex3f(p.x, p.y, p.z);
        }
        glEnd();
        glPointSize(base + 1.0f);
    }
    CToolWindow* w = GetWindow();
    // The check boxes live in the window; without it the direction lines are left out, but mesh,
    // border and samples have been drawn already.
    if (!w)
        return;
    if (w->GetCheck(IDC_DIRECTIONS_POINTS)) {
        glBegin(GL_LINES);
        for (const CORVAPt& p : samples) {
            const float at[3] = {p.x, p.y, p.z};
            glColor3f(1.0f, 1.0f, 0.0f);
            Line(at, set.direction, DirectionLength);
            glColor3f(0.0f, 1.0f, 1.0f);
            Line(at, set.second, DirectionLength);
        }
        glEnd();
    }
    if (w->GetCheck(IDC_DIRECTIONS_CENTER)) {
        // Yellow is the viewing direction and cyan the second one, as for the sample points; light
        // green is the hole's normal.
        glBegin(GL_LINES);
        glColor3f(1.0f, 1.0f, 0.0f);
        Line(set.centre, set.direction, DirectionLength);
        glColor3f(0.0f, 1.0f, 1.0f);
        Line(set.centre, set.second, DirectionLength);
        glColor3f(0.4f, 1.0f, 0.4f);
        Line(set.centre, set.normal, DirectionLength);
        glEnd();
    }
}

bool CQRXReScanDlg::GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax)
{
    if (m_SetA.mesh.m_vPoints.empty())
        return false;
    m_SetA.mesh.GetBoundingBox(xMin, xMax, yMin, yMax, zMin, zMax);
    return true;
}

void CQRXReScanDlg::AlignViewTo(const DisplaySet& set)
{
    CORVAView* view = orvena::document::ActiveViewOf(*this);
    const float* v = set.direction;
    // This is the z axis crossed with v, so it is horizontal and the view stays upright. For v =
    // (1, 0, 0), right becomes (0, 1, 0) and up, which is v crossed with right, (0, 0, 1).
    float right[3] = {-v[1], v[0], 0.0f};
    const float length = std::sqrt(right[0] * right[0] + right[1] * right[1]);
    // A vertical or unset direction has no horizontal side to look from.
    if (!view || !(length > 0.0f))
        return;
    right[0] /= length;
    right[1] /= length;
    const float up[3] = {v[1] * right[2] - v[2] * right[1], v[2] * right[0] - v[0] * right[2],
                         v[0] * right[1] - v[1] * right[0]};
    view->SetViewAxes(right, up, v);
}

void CQRXReScanDlg::OnOK()
{
    // With no document the scans stay in m_vScans and the destructor deletes them. Otherwise they
    // are added under one undo step, and the vector is cut back afterwards so that the destructor
    // does not delete what the document now owns.
    const std::vector<CORVAObject*> imported = GetImportedScans();
    if (m_pDoc && !imported.empty()) {
        CORVAObject* source = objects.empty() ? nullptr : objects.front();
        m_pDoc->BeginUndoStep(UndoLabel);
        for (CORVAObject* scan : imported) {
            // Read before AddObject and set again after it, so the scan keeps its file name
            // whatever name it is given on being added.
            const std::string name = scan->GetName();
            m_pDoc->AddObject(source, scan, 1);
            scan->SetName(name);
            scan->SetStatus(HandedOverStatus);
        }
        // The document owns them now.
        m_vScans.resize(static_cast<size_t>(m_nSelectedScans));
        SyncObjectList();
        RedrawViews(m_pDoc);
    }
    CInteractionDlg::OnOK();
}

void CQRXReScanDlg::OnCancel()
{
    // Must come before the base class closes the tool, so that the object list no longer names
    // deleted scans by then.
    DeleteImportedScans();
    CInteractionDlg::OnCancel();
}

void CQRXReScanDlg::PostNcDestroy()
{
    // Only the selection has a saved state, so the loop stops at m_nSelected; the size checks
    // cover a list that has become shorter, or a tool that was never initialised.
    for (size_t k = 0; k < objects.size() && k < m_SavedVisibility.size() && k < static_cast<size_t>(m_nSelected); ++k)
        if (objects[k])
            objects[k]->SetVisible(m_SavedVisibility[k]);
    RedrawViews(m_pDoc);
    CInteractionDlg::PostNcDestroy();
}
