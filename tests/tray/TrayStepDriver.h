#pragma once
// What the tray wizard's Next does for the steps it leaves, on a document,
// without the wizard's window: each step is skipped when its result object
// exists, its results are named, set up and added on success, and deleted
// on failure after the step's message. The driver is the document's
// workflow state, so the core's tool operations reach its autosave.
//
// Steps are counted from 1 (order data) to 9 (finalising) as the wizard's
// caption shows them; Next leaves the step the driver stands on.

#include <string>
#include <vector>

#include "objects/document/CORVAWorkflowState.h"
#include "tray/CORVAKerbixCore.h"

class CORVAApp;
class CORVADoc;
class CORVAObject;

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
    // user-defined material code (set to 100 × 7 when it is still -1, as the
    // wizard's first list would make it).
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

}   // namespace orvena::test
