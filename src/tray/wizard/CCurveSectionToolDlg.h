#pragma once
// The base of the wizard tools that edit a section of a closed border curve
// (local edge thinning, alter beading): two picks on the curve choose the
// section between them, the shorter one by the sum of squared segment
// lengths, and Space switches to the other part of the curve. The section
// from A to B is A, A+1, ..., B counting forward and wrapping past the last
// point to point 0; A = B is the single point A.
//
// The tool's window is never shown: it docks at the lower left of the view,
// and the wizard's panel forwards its commands as OnWizardMessage with the
// text as a const std::string* (null: none), which HandleToolCommand takes.
//
// User-interface thread only.

#include <string>

#include "objects/CObjPtCloud.h"
#include "tray/core/StepToolSupport.h"

class CORVAView;

class CCurveSectionToolDlg : public CStepToolDlg {
public:
    static constexpr int KeySpace = 32;

    // Space flips the section; true when the key was Space (the key still
    // goes on to the dialog).
    bool PreTranslateKey(int virtualKey);
    // Space from the views flips the section; every other key does nothing.
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    // The window's lower left corner 2 pixels inside the view's, also when
    // the views ask it to dock again.
    void Reposition() override;
    void Redock() override { Reposition(); }
    // A command without a text goes to HandleCommandWithoutText first; what
    // that leaves goes to HandleToolCommand (a missing text as empty).
    void OnWizardMessage(int code, void* pointer) override;
    virtual void HandleToolCommand(int code, const std::string& text) = 0;

    // With exactly two picks: their order reverses, so the section becomes
    // the other part of the closed curve; then OnSectionFlipped.
    void FlipSegment();
    // Forward from i to j with wrap-around, the sum of the squared lengths of
    // the segments passed; 0 for i = j or an index outside the curve.
    static double SectionMeasure(const CObjPtCloud& curve, int i, int j);

    bool IsDrawingOff() const { return m_bDrawingOff; }
    const CObjPtCloud& GetPickedPoints() const { return m_PickedPoints; }

protected:
    // Picking objects from the start.
    explicit CCurveSectionToolDlg(int templateId);

    // True when the command was taken; the base takes none.
    virtual bool HandleCommandWithoutText(int code);
    // What a flip changes besides the order of the picks: a redraw of the
    // tool's overlay here.
    virtual void OnSectionFlipped();

    // Whether a pick of `object` at `pointIndex` is a point of `curve`.
    static bool IsCurvePoint(const CObjPtCloud* curve, const CORVAObject* object, int pointIndex);
    // With two picks on `curve`: the shorter section (ties keep the pick
    // order) and the status text that offers the flip.
    void ChooseShorterSection(const CObjPtCloud& curve);
    // The picks as green spheres of 10 pixels radius in `view`.
    void DrawPickMarkers(CORVAView& view) const;

    bool m_bDrawingOff = true;
    // Position = the picked world point, tag = the picked curve point.
    CObjPtCloud m_PickedPoints;
};
