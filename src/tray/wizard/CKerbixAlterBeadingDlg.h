#pragma once
// The alter beading tool: a beading, a thickened rim swept along the border
// of the merged tray. The technician sets a height and a general thickness,
// marks segments of the border with a local thickness of their own by picking
// their two ends on the tool's copy of "OuterBorderCurve" (the section pick
// of CCurveSectionToolDlg), and chooses the
// inner border, the outer border or both. OK packs the thicknesses into the
// border curves' tags and lets the tray core rebuild the border zone with the
// beading; the result replaces "MergedTray" in one undo step.
//
// Point values of the edited curve (normal fields carry values):
//   nx  thickness in millimetres
//   ny  1 at the two ends of the segment being edited
//   nz  1 at the ends of a committed segment
// Packed beading tag of a border curve point: the thickness in the low
// 16 bits and half the beading height in the high 16, both in thousandths of
// a millimetre and at least 10.
//
// The tool's window (template 657) is never shown; the wizard's "Add Beading"
// group mirrors it (1931 -> 1632, 1932 as code 2, 1933 -> 1805, 1915-1917
// -> 1033-1035, OK code 1, Cancel code -1). No wizard command opens it.
//
//   CKerbixAlterBeadingDlg* tool = CKerbixAlterBeadingDlg::Open(wizard);
//   // the wizard hears OnChildToolEnded(ToolCode, false) at the end
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/wizard/CCurveSectionToolDlg.h"

class CKerbixAlterBeadingDlg : public CCurveSectionToolDlg {
public:
    static constexpr int Template = 657;
    // Controls of template 657.
    static constexpr int IdGeneralThickness = 1631;
    static constexpr int IdHeight = 1632;
    static constexpr int IdLocalThickness = 1805;
    static constexpr int IdInside = 1033;
    static constexpr int IdOutside = 1034;
    static constexpr int IdBoth = 1035;
    // The wizard panel's mirror of the general thickness.
    static constexpr int IdWizardGeneralThickness = 1932;
    // Tool commands of the wizard's panel.
    static constexpr int CommandOk = 1;
    static constexpr int CommandGeneralThickness = 2;
    static constexpr int CommandCancel = -1;
    // The code the owner hears on the end.
    static constexpr int ToolCode = 1;
    // Bounds of the thicknesses (inclusive), millimetres.
    static constexpr float MinThickness = 0.0f;
    static constexpr float MaxThickness = 5.0f;
    // Opening values of the fields.
    static constexpr float OpeningGeneralThickness = 1.0f;
    static constexpr float OpeningLocalThickness = 0.0f;
    static constexpr float OpeningHeight = 1.5f;
    // Smallest packed value, millimetres; reach of the tag transfer.
    static constexpr float MinPackedValue = 0.01f;
    static constexpr float TagSearchRadius = 10.0f;

    CKerbixAlterBeadingDlg();
    ~CKerbixAlterBeadingDlg() override;

    // Opens the tool as a wizard command would: no object list, owner as the
    // tool that hears the end, template 657. Null when the tool ended at once
    // (then the owner has heard it).
    static CKerbixAlterBeadingDlg* Open(CInteractionDlg* owner);

    // ---- the dialog ----
    // Fields, the smoothed copy of "OuterBorderCurve", the general thickness.
    // Without "OuterBorderCurve", "InnerBorderCurve", "NoGoArea" or
    // "MergedTray" the tool ends at once, not accepted.
    bool OnInitDialog() override;
    // Apply (ApplyBeading).
    void OnOK() override;
    void OnCancel() override;
    // Loss of focus of the general thickness applies it.
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // 1 apply, 2 the text into 1631 and the general thickness applied, -1
    // ends; other codes nothing.
    void HandleToolCommand(int code, const std::string& text) override;

    // ---- the views' protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;

    // ---- the beading ----
    // Field 1631 checked (0 to 5, else message 307 and the old value back in
    // 1631 and the wizard's 1932) and, when it changed, written into every
    // point of the edited curve, which clears all segment marks.
    void ApplyGeneralThickness();
    // The edited curve := the committed curve with the open segment marked.
    void MarkSegment();
    // The open segment's ends committed (nz 1); the picks emptied.
    void CommitSegment();
    // The beading built into the merged tray. 0, or -1 with the tool open.
    int ApplyBeading();
    // SectionMeasure: the segment's arc is measured as a section is.
    static double ArcMeasure(const CObjPtCloud& curve, int i, int j) { return SectionMeasure(curve, i, j); }
    // round(max(0.01, thickness) x 1000) + round(max(0.01, height / 2) x 1000)
    // x 65536, halves away from zero.
    static uint32_t PackBeadingTag(float thickness, float height);
    // The curve's values smoothed along it into `output`, each point's tag
    // packed from its smoothed thickness and the height.
    static void PackBeadingTags(const CObjPtCloud& curve, float height, CObjPtCloud& output);
    void DrawBeadingSegments(CObjPtCloud& curve);

    // ---- queries ----
    float GetGeneralThickness() const { return m_fGeneralThickness; }
    float GetLocalThickness() const { return m_fLocalThickness; }
    const CObjPtCloud& GetEditedCurve() const { return m_EditedCurve; }
    const CObjPtCloud& GetCommittedCurve() const { return m_CommittedCurve; }

protected:
    // A flip marks the segment anew.
    void OnSectionFlipped() override { MarkSegment(); }

private:
    void ShowGeneralThickness(float value);

    // Passed to the owner at the end; nothing sets it.
    bool m_bResult = false;
    CObjPtCloud* m_pEditedCurve = nullptr;
    CObjPtCloud m_EditedCurve;
    CObjPtCloud m_CommittedCurve;
    float m_fGeneralThickness = -1.0f;
    float m_fLocalThickness = 0.0f;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
};
