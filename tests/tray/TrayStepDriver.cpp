/*
 * Plays a tray wizard without its dialog: text fields and a material code stand in for the
 * controls, and Next runs the work of leaving the current step. The steps pass results on through
 * the document, where a step finds its inputs by object name and adds its outputs under the names
 * later steps look up. TrayOrder runs this on a synthetic jaw and puts in what a user would draw
 * or place, an implant, a contour or a handle, just before the step that reads it.
 * Application-wide settings are shared state, so TrayOrder changes them under a ScopedTraySettings
 * that restores them.
 */
#include "tray/TrayStepDriver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"

namespace orvena::test {

namespace {

constexpr int ProcessingString = 204;
constexpr int ReadyString = 201;
// A newly drawn contour carries this tag until LeaveContour has written the edge thickness into
// its points. The tag then becomes ProcessedContourMark, so a second pass over step 5 leaves the
// points alone.
constexpr int FreshContourMark = -1893;
constexpr int ProcessedContourMark = 1893;
constexpr uint32_t TrayColour = 0x8C96E6;
constexpr uint32_t WaxColour = 0xD7C6FF;

// The cast drops objects that share the name but are of another type, so the result can be shorter
// than the list found by name, or empty.
template <class Object>
std::vector<Object*> Collect(CORVADoc& doc, const char* name)
{
    std::vector<CORVAObject*> all;
    doc.GetObjects().CollectByName(name, all);
    std::vector<Object*> out;
    for (CORVAObject* o : all)
        if (auto* typed = dynamic_cast<Object*>(o))
            out.push_back(typed);
    return out;
}

// The fields are read as the wizard reads them: "%f", anything else fails.
bool ParseField(const std::string& text, float& value) { return std::sscanf(text.c_str(), "%f", &value) == 1; }

using Vec = std::array<float, 3>;

float Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Along(const Vec& a, const Vec& b, float s) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
// Needs a vector with length: a zero vector divides by zero and gives no usable direction.
Vec Unit(const Vec& a)
{
    const float l = std::sqrt(Dot(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Cell size for the mesh's search grid: two average edges, but at least 0.4 so that a very fine
// mesh does not get tiny cells. An average edge of 0.1 gives 0.4, one of 0.5 gives 1.0.
float GridCell(CObjTriMesh& mesh) { return 2.0f * std::max(0.2f, mesh.GetAverageEdgeLength()); }

// Library values go through text so that LeaveDesign reads them back by the same path as typed
// ones. "%g" keeps six significant digits, so 0.15f becomes "0.15".
std::string FieldText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

}   // namespace

// The driver registers itself as the document's workflow dialog and keeps a reference to the
// document, which must therefore outlive it. With no app given, an application must already be
// current, because choosing the material reads its user-defined code.
TrayStepDriver::TrayStepDriver(CORVADoc& doc, CORVAApp* app) : m_doc(doc), m_pApp(app)
{
    core.m_pDoc = &doc;
    if (app)
        core.m_pApp = app;
    doc.m_pWorkflowDlg = this;
    UseUserDefinedMaterial();
}

// Clears the registration only while it is still this driver's own, so a driver created later on
// the same document stays registered.
TrayStepDriver::~TrayStepDriver()
{
    if (m_doc.m_pWorkflowDlg == this)
        m_doc.m_pWorkflowDlg = nullptr;
}

CORVAApp& TrayStepDriver::App() const { return m_pApp ? *m_pApp : *CORVAApp::GetCurrent(); }

void TrayStepDriver::UseUserDefinedMaterial() { materialCode = App().m_nUserDefinedMaterialCode; }

// Fills eight values, with zeros where the list is shorter. Entries 0, 1 and 2 become the
// thickness field, the edge thickness and the spacer field; LeaveDesign reads 3 and 4 straight
// from the application, so they must still be there when step 6 is left.
void TrayStepDriver::UseLibraryMaterial(const std::vector<float>& values)
{
    CORVAApp& app = App();
    for (size_t i = 0; i < 8; ++i)
        app.m_fLibraryMaterial[i] = i < values.size() ? values[i] : 0.0f;
    // The first entry of the first list, first of its second list (unless
    // that is the user-defined code).
    materialCode = app.m_nUserDefinedMaterialCode == 0 ? 100 : 0;
    thicknessField = FieldText(app.m_fLibraryMaterial[0]);
    edgeThickness = app.m_fLibraryMaterial[1];
    spacerField = FieldText(app.m_fLibraryMaterial[2]);
}

bool TrayStepDriver::IsUserDefinedMaterial() const { return materialCode == App().m_nUserDefinedMaterialCode; }

// Leaves the current step and moves on by one if its work succeeded; on failure the step number
// stays, so the same step can be tried again. Step 9 is a valid position but has nothing after it,
// so it ends in the default case and returns false.
bool TrayStepDriver::Next()
{
    if (step < 1 || step > 9)
        return false;
    CORVAApp& app = App();
    m_doc.m_nToolUndoState = -1;
    bool advanced = false;
    bool blockOut = false;
    {
        // The inner block ends the wait cursor before the status text returns to "Ready".
        orvena::platform::WaitCursor wait;
        if (core.m_pView)
            core.m_pView->SetCursorMode(2);
        app.SetStatusText(app.GetString(ProcessingString, "Processing..."), 0);
        m_doc.m_bChanged = 1;
        switch (step) {
        case 1:
            advanced = LeaveOrderData();
            break;
        case 2:
            advanced = LeaveImport();
            break;
        case 3:
            // Marked before the call, so the progress bar is reset after blocking out even when
            // that step fails. The other steps reset it only when they advance.
            blockOut = true;
            advanced = LeaveDirection();
            break;
        case 4:
            advanced = LeaveBlockOut();
            break;
        case 5:
            advanced = LeaveContour();
            break;
        case 6:
            advanced = LeaveDesign();
            break;
        case 7:
            advanced = LeaveAttachments();
            break;
        case 8:
            advanced = true;
            break;
        default:
            advanced = false;
            break;
        }
    }
    app.SetStatusText(app.GetString(ReadyString, "Ready"), 0);
    if (core.m_pView)
        core.m_pView->SetCursorMode(0);
    if (advanced || blockOut)
        app.SetProgress(0);
    if (advanced)
        ++step;
    return advanced;
}

// Stops at the first step that fails. A target behind the current step runs nothing and returns
// false, since the driver never goes back.
bool TrayStepDriver::RunTo(int target)
{
    while (step < target)
        if (!Next())
            return false;
    return step == target;
}

// The document gets a copy on the heap, so the caller's scan can go out of scope. The name is the
// one LeaveImport looks for.
void TrayStepDriver::AddImportedScan(const CObjTriMesh& scan)
{
    auto* copy = new CObjTriMesh(scan);
    copy->SetName("ImportedModel");
    copy->SetStatus("Imported");
    m_doc.AddObject(nullptr, copy, 0);
}

CORVAObject* TrayStepDriver::Find(const char* name) const { return m_doc.GetObjects().FindByName(name); }

// Names the object before the document gets it, since later steps find it by that name. Callers
// release their unique_ptr into this call and must not delete the object afterwards.
void TrayStepDriver::Add(CORVAObject* object, const char* name)
{
    object->SetName(name);
    object->SetStatus("Calculated");
    m_doc.AddObject(nullptr, object, 0);
}

// Only shows the message; the calling step still has to return false itself.
void TrayStepDriver::Fail(int stringId, const char* text) const
{
    orvena::platform::Ui().Message(App().GetString(stringId, text));
}

bool TrayStepDriver::LeaveOrderData()
{
    AutosaveProgress(1);
    return true;
}

// The first of the steps that keep an earlier result: if the output is already in the document, it
// counts as done and nothing is computed again. To recompute, the old object has to be removed
// first. A missing scan or a failed computation returns false without a message.
bool TrayStepDriver::LeaveImport()
{
    if (Find("OptDirModel"))
        return true;
    auto* model = dynamic_cast<CObjTriMesh*>(Find("ImportedModel"));
    if (!model)
        return false;
    auto mesh = std::make_unique<CObjTriMesh>();
    auto cloud = std::make_unique<CObjPtCloud>();
    // Both results are held by unique_ptr until the call has returned 0, so a failure frees them
    // and adds nothing to the document.
    if (core.ComputeOptimalDirection(*model, *mesh, *cloud) != 0)
        return false;
    Add(mesh.release(), "OptDirModel");
    cloud->SetDisplayMode(5);
    cloud->SetPointSize(5.0f);
    cloud->m_cDrawFlags |= 0x10;
    cloud->SetColor(0x51A8FF);
    Add(cloud.release(), "OptDir");
    return true;
}

bool TrayStepDriver::LeaveDirection()
{
    if (Find("WaxModel"))
        return true;
    auto* model = dynamic_cast<CObjTriMesh*>(Find("OptDirModel"));
    auto* direction = dynamic_cast<CObjPtCloud*>(Find("OptDir"));
    auto material = std::make_unique<CObjTriMesh>();
    auto wax = std::make_unique<CObjTriMesh>();
    // The null checks come first, so the two dereferences are reached only when both inputs exist.
    // Here only a negative code is a failure, unlike the direction step, where anything but 0 is.
    if (!model || !direction || core.ComputeBlockOut(*model, *direction, *material, *wax) < 0) {
        Fail(CORVAKerbixCore::BlockOutFailedString, "Blocking out failed!");
        return false;
    }
    Add(material.release(), "MatModel");
    wax->SetColor(WaxColour);
    wax->m_fTransparency = 0.75f;
    Add(wax.release(), "WaxModel");
    AutosaveProgress(1);
    return true;
}

// Unites the blocked-out model with the wax, and with the implant cylinders if there are any. For
// a library material the cylinders are checked first, and a conflict is put to the user: Yes swaps
// in the replacements, No goes on with the cylinders as they are, Cancel leaves the driver on step
// 4 with no work model added.
bool TrayStepDriver::LeaveBlockOut()
{
    if (Find("WorkModel"))
        return true;
    auto* material = dynamic_cast<CObjTriMesh*>(Find("MatModel"));
    auto* wax = dynamic_cast<CObjTriMesh*>(Find("WaxModel"));
    auto* direction = dynamic_cast<CObjPtCloud*>(Find("OptDir"));
    if (!material || !wax || !direction) {
        Fail(CORVAKerbixCore::WorkModelFailedString, "Error merging work model!");
        return false;
    }
    std::vector<CORVAObject*> cylinders;
    m_doc.GetObjects().CollectByName("ImpCyl", cylinders);
    // The replacements stay here until the cylinders are united.
    std::vector<std::unique_ptr<CObjTriMesh>> replacements, previews;
    if (!cylinders.empty() && !IsUserDefinedMaterial() &&
        core.CheckImplantCylinders(*direction, cylinders, replacements, previews) == -1) {
        ++implantConflicts;
        // Counted before the question, because the previews are cleared as soon as it is answered.
        previewsShown = static_cast<int>(previews.size());
        m_doc.UpdateAllViews(1);
        const auto answer =
            orvena::platform::Ui()
                .Message(App().GetString(480,
                                         "The angles of the implant cylinders cause insertion problems. Do you want to "
                                         "expand the insertion?"),
                         orvena::platform::MsgButtons::YesNoCancel);
        previews.clear();
        if (answer == orvena::platform::MsgResult::Cancel)
            return false;
        if (answer == orvena::platform::MsgResult::Yes)
            core.ReplaceImplantCylinders(cylinders, replacements);
    }
    // Declared outside the branch because waxInput may point to it until MergeWorkModel has run.
    // Without cylinders waxInput stays on the wax model itself.
    CObjTriMesh withCylinders;
    CObjTriMesh* waxInput = wax;
    if (!cylinders.empty()) {
        if (core.AddImplantCylinders(*wax, cylinders, withCylinders) != 0) {
            Fail(CORVAKerbixCore::ImplantCylindersFailedString, "Error adding implant cylinders!");
            return false;
        }
        waxInput = &withCylinders;
    }
    auto work = std::make_unique<CObjTriMesh>();
    if (core.MergeWorkModel(*material, *waxInput, *work) != 0) {
        Fail(CORVAKerbixCore::WorkModelFailedString, "Error merging work model!");
        return false;
    }
    Add(work.release(), "WorkModel");
    AutosaveProgress(1);
    m_doc.UpdateAllViews(1);
    return true;
}

bool TrayStepDriver::LeaveContour()
{
    auto* boundary = dynamic_cast<CObjPtCloud*>(Find("TrayBoundaryCurve"));
    // A missing contour is no failure here; LeaveDesign reports it when it has nothing to build
    // from.
    if (boundary && boundary->GetObjectTag() == FreshContourMark) {
        for (CORVAPt& p : boundary->m_vPoints) {
            // The normal's fields are reused: nx carries the edge thickness at that point, and ny
            // and nz are cleared. A later change of edgeThickness does not reach a contour already
            // marked as processed.
            p.nx = edgeThickness;
            p.ny = 0.0f;
            p.nz = 0.0f;
        }
        boundary->SetObjectTag(ProcessedContourMark);
        AutosaveProgress(1);
    }
    return true;
}

// Builds the initial tray from the work model, the contour and any local contours. A user-defined
// material takes the tray as BuildInitialTray returns it; a library material has its border
// finished in a second call. Once InitialTray exists, changed fields have no effect on it.
bool TrayStepDriver::LeaveDesign()
{
    if (Find("InitialTray"))
        return true;
    float spacer = 0.0f, thickness = 0.0f, localSpacer = 0.0f;
    // Fields are parsed before anything is built, so bad text adds nothing to the document. "%f"
    // stops at the first character that does not fit: "0.1x" reads as 0.1, while "x" or an empty
    // field fails.
    if (!ParseField(spacerField, spacer) || !ParseField(thicknessField, thickness) ||
        !ParseField(localSpacerField, localSpacer)) {
        Fail(442, "Invalid parameters!");
        return false;
    }
    auto* work = dynamic_cast<CObjTriMesh*>(Find("WorkModel"));
    auto* boundary = dynamic_cast<CObjPtCloud*>(Find("TrayBoundaryCurve"));
    const std::vector<CObjPtCloud*> locals = Collect<CObjPtCloud>(m_doc, "TrayLocBoundaryCurve");
    auto tray = std::make_unique<CObjTriMesh>();
    auto noGo = std::make_unique<CObjTriMesh>();
    auto beadingNoGo = std::make_unique<CObjTriMesh>();
    auto inner = std::make_unique<CObjPtCloud>();
    auto outer = std::make_unique<CObjPtCloud>();
    // Stays -1 when the work model or the contour is missing, so that case ends in the same
    // message as a failed build.
    int code = -1;
    if (work && boundary) {
        if (IsUserDefinedMaterial()) {
            code = core.BuildInitialTray(*work, *boundary, locals, spacer, thickness, localSpacer, *tray, *noGo, *inner,
                                         *outer);
        } else {
            // Takes the unfinished tray; the border step reads it and writes the final one into
            // tray.
            CObjTriMesh scratch;
            code = core.BuildInitialTray(*work, *boundary, locals, spacer, thickness, localSpacer, scratch, *noGo,
                                         *inner, *outer);
            if (code == 0) {
                const CORVAApp& app = App();
                // The outer curve goes before the inner one here, the reverse of BuildInitialTray.
                // Both have the same type, so the compiler would not notice a swap.
                code = core.FinishInitialTrayBorder(scratch, *noGo, *outer, *inner, app.m_fLibraryMaterial[3],
                                                    app.m_fLibraryMaterial[4], app.m_Settings.m_fBeadingOuterThickness,
                                                    *tray, *beadingNoGo);
            }
        }
    }
    if (code != 0) {
        Fail(CORVAKerbixCore::InitialTrayFailedString, "Error calculating initial basis!");
        return false;
    }
    tray->SetColor(TrayColour);
    // Taken before the releases below empty the unique_ptrs, so the loop can still reach the four
    // objects to hide them. With a user-defined material the beading mesh is added too, although
    // nothing was written to it.
    CORVAObject* hidden[] = {noGo.get(), beadingNoGo.get(), inner.get(), outer.get()};
    Add(tray.release(), "InitialTray");
    Add(noGo.release(), "NoGoArea");
    Add(beadingNoGo.release(), "BeadingNoGo");
    Add(inner.release(), "InnerBorderCurve");
    Add(outer.release(), "OuterBorderCurve");
    for (CORVAObject* o : hidden)
        o->SetVisible(0);
    AutosaveProgress(1);
    m_doc.UpdateAllViews(1);
    return true;
}

// Merges the attachments into the initial tray, then applies the channel cylinders to the merged
// mesh. No attachments is a valid case: the merge is still called, with an empty list. The work
// model is passed on as a pointer and not checked here.
bool TrayStepDriver::LeaveAttachments()
{
    if (Find("MergedTray"))
        return true;
    auto* work = dynamic_cast<CObjTriMesh*>(Find("WorkModel"));
    auto* initial = dynamic_cast<CObjTriMesh*>(Find("InitialTray"));
    std::vector<CORVAObject*> attachments, channels;
    m_doc.GetObjects().CollectByName("Attachment", attachments);
    auto merged = std::make_unique<CObjTriMesh>();
    int code = initial ? core.MergeTrayParts(work, *initial, attachments, *merged) : -1;
    m_doc.GetObjects().CollectByName("ChannelCyl", channels);
    // The channels need a finished merge, so they are applied only after a code of 0, and their
    // own code then decides the step.
    if (code == 0 && !channels.empty())
        code = core.AddChannelCylinders(*merged, channels);
    if (code < 0 || !initial) {
        Fail(CORVAKerbixCore::MergedTrayFailedString, "Error merging basis!");
        return false;
    }
    merged->SetColor(TrayColour);
    Add(merged.release(), "MergedTray");
    AutosaveProgress(1);
    m_doc.UpdateAllViews(1);
    return true;
}

// ---- an order on the synthetic jaw --------------------------------------------------------------

Vec JawArchPoint(double phi, double height)
{
    // The arch is an ellipse with half axes 25 and 38 at the given height, turned by 12 degrees
    // about the x axis. Angle 0 is the front and positive angles lie at positive x. For phi 0 and
    // height 22 the point is about (0, 32.6, 29.4).
    const double tilt = 12.0 * 3.14159265358979 / 180.0;
    const double x = 25.0 * std::sin(phi), y = 38.0 * std::cos(phi);
    return {static_cast<float>(x), static_cast<float>(std::cos(tilt) * y - std::sin(tilt) * height),
            static_cast<float>(std::sin(tilt) * y + std::cos(tilt) * height)};
}

// Returns the first listed crossing that lies ahead of start; a line runs both ways, so those
// behind it are skipped. Distances are not compared, so this is the nearest one only as far as
// IntersectLine lists crossings in order along dir. On a miss, hit and triangle keep their values.
bool FirstLineHit(CObjTriMesh& mesh, const Vec& start, const Vec& dir, Vec& hit, int* triangle)
{
    CObjPtCloud crossings;
    mesh.GetMeshGrid(GridCell(mesh));
    mesh.IntersectLine(start.data(), dir.data(), crossings);
    for (const CORVAPt& c : crossings.m_vPoints) {
        const Vec p{c.x, c.y, c.z};
        if (Dot({p[0] - start[0], p[1] - start[1], p[2] - start[2]}, dir) > 0.0f) {
            hit = p;
            if (triangle)
                *triangle = c.tag;
            return true;
        }
    }
    return false;
}

// Moves each point to its closest point on the mesh; a point for which none is found within the
// search distance of 5 stays where it was. The bounding box is computed again because the points
// have moved.
void SnapCurveOnto(CObjPtCloud& curve, CObjTriMesh& mesh)
{
    mesh.GetMeshGrid(GridCell(mesh));
    for (CORVAPt& p : curve.m_vPoints) {
        float foot[3];
        // Passes x, y and z as one array through the address of x, so the three must stay adjacent
        // in CORVAPt.
        if (mesh.FindClosestPoint(&p.x, 5.0f, foot)) {
            p.x = foot[0];
            p.y = foot[1];
            p.z = foot[2];
        }
    }
    curve.ComputeBoundingBox();
}

// Expects d to be a unit vector: v is not normalised, and another length would turn the circle
// into an ellipse. The last point does not repeat the first; with n = 80 it lies at 79/80 of the
// turn.
CObjPtCloud MakeLoopAround(const Vec& c, const Vec& d, float radius, int n)
{
    // The helper axis switches to y when d is close to x, where the cross product would shrink
    // towards zero. For d = (0, 0, 1) this gives u = (0, 1, 0) and v = (-1, 0, 0).
    const Vec u = Unit(Cross(d, std::fabs(d[0]) < 0.9f ? Vec{1.0f, 0.0f, 0.0f} : Vec{0.0f, 1.0f, 0.0f}));
    const Vec v = Cross(d, u);
    CObjPtCloud loop;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        const Vec p = Along(Along(c, u, radius * std::cos(a)), v, radius * std::sin(a));
        loop.m_vPoints.push_back(CORVAPt::At(p.data()));
    }
    loop.ComputeBoundingBox();
    return loop;
}

// Saves the settings, the library values and the user-defined code before it writes fixed test
// values, so a test does not depend on what the application held before.
ScopedTraySettings::ScopedTraySettings() : m_app(*CORVAApp::GetCurrent()), m_settings(m_app.m_Settings)
{
    std::copy(std::begin(m_app.m_fLibraryMaterial), std::end(m_app.m_fLibraryMaterial), m_library);
    m_code = m_app.m_nUserDefinedMaterialCode;
    m_app.m_Settings.m_fTrayTransDist = 2.5f;
    m_app.m_Settings.m_fBeadingOuterThickness = -1.0f;
    m_app.m_Settings.m_fDefFoldDistance = 20.0f;
    m_app.m_Settings.m_fDefHandlePenetration = 0.5f;
}

ScopedTraySettings::~ScopedTraySettings()
{
    m_app.m_Settings = m_settings;
    std::copy(std::begin(m_library), std::end(m_library), m_app.m_fLibraryMaterial);
    m_app.m_nUserDefinedMaterialCode = m_code;
}

// The driver writes to m_doc while it is being constructed, so m_doc must be declared before
// m_driver in the class.
TrayOrder::TrayOrder(const TrayOrderOptions& options) : m_options(options), m_driver(m_doc)
{
    if (!options.library.empty()) {
        m_driver.UseLibraryMaterial(options.library);
    } else {
        m_driver.spacerField = options.spacer;
        m_driver.thicknessField = options.thickness;
    }
    m_driver.localSpacerField = options.localSpacer;
    m_driver.AddImportedScan(MakeSyntheticJaw(options.triangles, 1u, options.dentate));
}

// Can be called repeatedly with rising targets, since the driver keeps its step and the inputs are
// not added twice. The settings are put back on every return, the early one included.
bool TrayOrder::RunTo(int step)
{
    ScopedTraySettings settings;
    settings.App().m_Settings.m_fBeadingOuterThickness = m_options.beadingOuter;
    // The library material's values live in the application while it runs.
    if (!m_options.library.empty())
        m_driver.UseLibraryMaterial(m_options.library);
    CORVAAfxObject::ScopedOverride afx{&m_doc, nullptr, nullptr};
    while (m_driver.step < step) {
        // Each input must be in place before its step is left: cylinders before the work model is
        // merged, the contour once that model exists to snap it to, and the handle once there is
        // an initial tray to hit.
        if (m_driver.step == 4)
            PlaceImplant();
        if (m_driver.step == 5)
            DrawContour();
        if (m_driver.step == 7)
            AttachHandle();
        // Next changes the step number, so it is kept here as the index for the time. The time
        // covers Next alone, without the inputs placed above, and is stored for a failed step too.
        const int leaving = m_driver.step;
        const auto start = std::chrono::steady_clock::now();
        const bool advanced = m_driver.Next();
        stepSeconds[static_cast<size_t>(leaving)] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!advanced)
            return false;
    }
    return m_driver.step == step;
}

// The insertion direction is the normal of the first OptDir point. Before step 2 has produced one,
// the z axis is returned.
Vec TrayOrder::Direction() const
{
    const CObjPtCloud* optDir = Find<CObjPtCloud>("OptDir");
    if (!optDir || optDir->m_vPoints.empty())
        return {0.0f, 0.0f, 1.0f};
    const CORVAPt& first = optDir->m_vPoints.front();
    return {first.nx, first.ny, first.nz};
}

// Aims a line from 30 above the arch point down against d and places the implant at the hit. If
// nothing is hit, no implant is added and the order goes on without one. The channel cylinder
// shares the implant's data, so it exists only together with an implant.
void TrayOrder::PlaceImplant()
{
    if (!m_options.implant || m_placed)
        return;
    // An implant on the ridge of a premolar, sunk 1 mm, parallel to d or
    // tilted from it towards the front.
    const Vec d = Direction();
    Vec top;
    if (!FirstLineHit(*Find<CObjTriMesh>("OptDirModel"), Along(JawArchPoint(0.9, 22.0), d, 30.0f),
                      Vec{-d[0], -d[1], -d[2]}, top))
        return;
    m_implant.position = Along(top, d, -1.0f);
    const float tilt = m_options.implantTilt * 3.14159265f / 180.0f;
    // At right angles to d, so tilting keeps the axis at unit length. For d = (0, 0, 1) it is (0,
    // 1, 0), the front of the arch, and a tilt of 30 degrees gives the axis (0, 0.5, 0.87). A d
    // parallel to x would leave nothing to normalise.
    const Vec across = Unit(Cross(d, Vec{1.0f, 0.0f, 0.0f}));
    m_implant.axis = Along(Vec{std::cos(tilt) * d[0], std::cos(tilt) * d[1], std::cos(tilt) * d[2]}, across,
                           std::sin(tilt));
    m_implant.diameter = 4.0f;
    m_implant.length = 6.0f;
    m_placed = true;
    m_doc.AddObject(nullptr, new CObjTriMesh(MakeImplantCylinder(m_implant, "ImpCyl")), 0);
    if (m_options.channel)
        m_doc.AddObject(nullptr, new CObjTriMesh(MakeImplantCylinder(m_implant, "ChannelCyl")), 0);
}

void TrayOrder::DrawContour()
{
    if (Find<CObjPtCloud>("TrayBoundaryCurve"))
        return;
    auto* work = Find<CObjTriMesh>("WorkModel");
    if (!work)
        return;
    auto* contour = new CObjPtCloud(MakeJawContour(600));
    SnapCurveOnto(*contour, *work);
    contour->SetName("TrayBoundaryCurve");
    contour->SetStatus("Defined");
    // Without this tag LeaveContour would skip the contour and the edge thickness would never
    // reach its points.
    contour->SetObjectTag(FreshContourMark);
    m_doc.AddObject(nullptr, contour, 0);
    if (m_options.localArea) {
        // Lies at phi -0.6, on the negative x side, whereas the implant at 0.9 is on the positive
        // one.
        auto* local = new CObjPtCloud(MakeLoopAround(JawArchPoint(-0.6, 22.0), Direction(), 4.0f, 80));
        SnapCurveOnto(*local, *work);
        local->SetName("TrayLocBoundaryCurve");
        local->SetStatus("Defined");
        m_doc.AddObject(nullptr, local, 0);
    }
}

void TrayOrder::AttachHandle()
{
    auto* initial = Find<CObjTriMesh>("InitialTray");
    if (!m_options.handle || !initial || Find<CObjTriMesh>("Attachment"))
        return;
    // A ball of radius 3 over the front of the tray, its centre 1.5 beyond
    // the outer surface: it crosses the wall, and its far point lies 4.5
    // beyond it.
    const Vec d = Direction();
    Vec outer;
    if (!FirstLineHit(*initial, Along(JawArchPoint(0.0, 22.0), d, 40.0f), Vec{-d[0], -d[1], -d[2]}, outer))
        return;
    const Vec centre = Along(outer, d, 1.5f);
    auto* handle = new CObjTriMesh(MakeIcosphere(3, 3.0f, centre[0], centre[1], centre[2]));
    handle->SetName("Attachment");
    m_doc.AddObject(nullptr, handle, 0);
    // 2.7 of the radius of 3 keeps this point inside the ball, 4.2 beyond the outer surface along
    // d.
    m_handleFarPoint = Along(centre, d, 2.7f);
}

// Returns copies because the order owns its document and both end with this function. If a step
// fails or an object is not found, the matching pointer stays null, so callers must check it
// before use.
MergedTrayCopies RunDefaultOrderToMergedTray()
{
    MergedTrayCopies copies;
    TrayOrder order(TrayOrderOptions{});
    if (!order.RunTo(8))
        return copies;
    if (auto* merged = order.Find<CObjTriMesh>("MergedTray"))
        copies.merged = std::make_unique<CObjTriMesh>(*merged);
    if (auto* noGo = order.Find<CObjTriMesh>("BeadingNoGo"))
        copies.noGo = std::make_unique<CObjTriMesh>(*noGo);
    copies.direction = order.Direction();
    return copies;
}

}   // namespace orvena::test
