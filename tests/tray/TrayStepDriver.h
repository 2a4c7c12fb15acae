#pragma once
// What the tray wizard's Next does for the steps it leaves, on a document,
// without the wizard's window: each step is skipped when its result object
// exists, its results are named, set up and added on success, and deleted
// on failure after the step's message. The driver is the document's
// workflow state, so the core's tool operations reach its autosave.
//
// Steps are counted from 1 (order data) to 9 (finalising) as the wizard's
// caption shows them; Next leaves the step the driver stands on.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/CORVASettings.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAWorkflowState.h"
#include "tray/TrayFixtures.h"
#include "tray/core/CORVAKerbixCore.h"

class CORVAApp;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

namespace orvena::test {

class TrayStepDriver : public CORVAWorkflowState {
public:
    // The core is the driver's own, bound to `doc` and `app` (null: the
    // current application). The driver registers itself as the document's
    // workflow state for its lifetime.
    explicit TrayStepDriver(CORVADoc& doc, CORVAApp* app = nullptr);
    ~TrayStepDriver() override;
    TrayStepDriver(const TrayStepDriver&) = delete;
    TrayStepDriver& operator=(const TrayStepDriver&) = delete;

    // The user-defined material: the order's code is the application's
    // user-defined material code (the default).
    void UseUserDefinedMaterial();
    // A library material: its eight values go to the application (thickness,
    // edge thickness, spacer, inner bead thickness, inner bead height, hole
    // inner and outer diameter, distance), and the design fields and the
    // edge thickness take the first three.
    void UseLibraryMaterial(const std::vector<float>& values);
    bool IsUserDefinedMaterial() const;

    // Next on the current step: the common start (Undo off, wait cursor,
    // "Processing...", order changed), the step's work, then "Ready" and the
    // next step, or "Ready" and the same step after a failure. True when
    // the driver advanced. Steps beyond 8 do nothing and return false.
    bool Next();
    // Next from the current step until the driver stands on `step` or a
    // step fails; true when it got there.
    bool RunTo(int step);
    // Puts a copy of `scan` into the document as the imported scan
    // ("ImportedModel", status "Imported"), as the import step leaves it.
    void AddImportedScan(const CObjTriMesh& scan);

    // The work of each step as Next runs it (without the common frame).
    bool LeaveOrderData();
    bool LeaveImport();
    bool LeaveDirection();
    bool LeaveBlockOut();
    bool LeaveContour();
    bool LeaveDesign();
    bool LeaveAttachments();

    // CORVAWorkflowState: the step index (0 to 8) and the recorded autosaves.
    int GetCurrentStep() const override { return step - 1; }
    void AutosaveProgress(int increment) override { autosaves.push_back(increment); }

    CORVAKerbixCore core;
    // The step the driver stands on, 1 to 9.
    int step = 2;
    // The order's material code (the user-defined code unless a library
    // material is chosen).
    int materialCode = -1;
    // The design step's three fields, parsed with "%f", and the contour
    // step's edge thickness.
    std::string spacerField = "0";
    std::string thicknessField = "2";
    std::string localSpacerField = "0";
    float edgeThickness = 1.5f;

    std::vector<int> autosaves;
    // Calls of the core's implant check that found a conflict, and the
    // number of preview meshes it showed at the question.
    int implantConflicts = 0;
    int previewsShown = 0;

private:
    CORVAObject* Find(const char* name) const;
    void Add(CORVAObject* object, const char* name);
    void Fail(int stringId, const char* text) const;
    CORVAApp& App() const;

    CORVADoc& m_doc;
    CORVAApp* m_pApp;
};

// ---- an order on the synthetic jaw --------------------------------------------------------------

// The jaw's arch centreline (MakeSyntheticJaw) at angle phi and height (mm)
// in the jaw's own frame, tilted 12° about x as the model is.
std::array<float, 3> JawArchPoint(double phi, double height);
// The first crossing of the line from `start` along `dir` with the mesh
// beyond `start` (its triangle in *triangle); false when there is none.
bool FirstLineHit(CObjTriMesh& mesh, const std::array<float, 3>& start, const std::array<float, 3>& dir,
                  std::array<float, 3>& hit, int* triangle = nullptr);
// The curve's points moved onto the nearest surface point of the mesh
// (within 5 mm).
void SnapCurveOnto(CObjPtCloud& curve, CObjTriMesh& mesh);
// A closed loop of `n` points around c in the plane across the unit d.
CObjPtCloud MakeLoopAround(const std::array<float, 3>& c, const std::array<float, 3>& d, float radius, int n);

// The current application's tray settings and material values, set to the
// program's defaults (TrayTransDist 2.5, no outer bead, fold distance 20,
// handle penetration 0.5) and put back afterwards.
class ScopedTraySettings {
public:
    ScopedTraySettings();
    ~ScopedTraySettings();
    ScopedTraySettings(const ScopedTraySettings&) = delete;
    ScopedTraySettings& operator=(const ScopedTraySettings&) = delete;
    CORVAApp& App() { return m_app; }

private:
    CORVAApp& m_app;
    CORVASettings m_settings;
    float m_library[8];
    int32_t m_code;
};

// What the user gives an order on the synthetic jaw.
struct TrayOrderOptions {
    bool dentate = false;
    int triangles = 20000;
    std::string spacer = "0";
    std::string thickness = "2";
    std::string localSpacer = "0";
    // A local area on the ridge top where the local spacer applies.
    bool localArea = false;
    // A library material (its eight values) in place of the user-defined one.
    std::vector<float> library;
    float beadingOuter = -1.0f;
    // An implant cylinder on the ridge ("ImpCyl"), its axis tilted from d by
    // so many degrees, and with it its channel ("ChannelCyl").
    bool implant = false;
    float implantTilt = 0.0f;
    bool channel = false;
    // A handle over the front of the tray crossing its wall ("Attachment").
    bool handle = false;
};

// An order on its own document, run through the wizard's steps with the
// inputs a user gives on the way: the implant before leaving the block-out
// step, the contour (and local area) before leaving the contour step, the
// handle before leaving the attachment step. The caller installs the
// platform services.
class TrayOrder {
public:
    explicit TrayOrder(const TrayOrderOptions& options);

    // Next until the driver stands on `step` or a step fails; true when it
    // got there. Each step is timed into stepSeconds[step left].
    bool RunTo(int step);

    template <class Object>
    Object* Find(const char* name) const
    {
        return dynamic_cast<Object*>(m_doc.GetObjects().FindByName(name));
    }
    // The insertion direction, the normal of "OptDir"'s first point.
    std::array<float, 3> Direction() const;

    CORVADoc& Doc() { return m_doc; }
    TrayStepDriver& Driver() { return m_driver; }
    const ImplantPlacement& Implant() const { return m_implant; }
    bool ImplantPlaced() const { return m_placed; }
    const std::array<float, 3>& HandleFarPoint() const { return m_handleFarPoint; }

    std::array<double, 10> stepSeconds{};

private:
    void PlaceImplant();
    void DrawContour();
    void AttachHandle();

    TrayOrderOptions m_options;
    CORVADoc m_doc;
    TrayStepDriver m_driver;
    ImplantPlacement m_implant;
    bool m_placed = false;
    std::array<float, 3> m_handleFarPoint{};
};

// Copies of what the default order leaves on the merged tray step: the
// "MergedTray" and its "BeadingNoGo" (null where the order did not get
// there) and the insertion direction (+z then). The step tools' tests on the
// merged tray start from them, one order per test suite.
struct MergedTrayCopies {
    std::unique_ptr<CObjTriMesh> merged;
    std::unique_ptr<CObjTriMesh> noGo;
    std::array<float, 3> direction{0.0f, 0.0f, 1.0f};
};
// Runs the default order to step 8; the caller installs the platform services.
MergedTrayCopies RunDefaultOrderToMergedTray();

}   // namespace orvena::test
