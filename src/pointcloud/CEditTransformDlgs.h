#pragma once
// The docked parameter dialogs of the rotate, scale and translate commands,
// Qt-free: "Rotate" (template 231: an angle in degrees and two axis
// points), "Scale" (232: three factors about each object's centroid) and
// "Translate" (208: a vector), each with "Keep old data" and "Preview".
//
// The dialog keeps the text of every edit by control id, as the window
// shows it. A spin button is only a direction source: each notification
// compares the spin's position with the last one and steps the paired value
// one step up or down (Rotate: 1, written "%.1f", the angle wrapped into
// [0, 360); Scale: 0.1 on the axis' stepping value, "%.3f"; Translate: the
// axis' step size, "%.3f"). Scale and Translate take a typed value over as
// their stepping value when the field loses focus.
//
// While "Preview" is on, every change marks the new positions of the
// listed objects' points in the view remembered at construction (point
// size 1, palette colour 4): objects up to 9999 points show every point,
// larger ones every (n / 5000)-th. Rotate previews clouds, meshes and
// indexed clouds; Scale and Translate indexed clouds and triangle clouds.
// A field that does not hold a number, and for Rotate two equal axis
// points, show no markers. The markers go when the dialog is destroyed.
//
// The opener sets m_pObjects and m_nKeepOldData, runs DoModal and reads the
// value members after OK. While DoModal runs, Running() names the dialog, so
// that a window registered for its template can drive its handlers (without
// one the platform's generic dialog shows the fields). User-interface thread
// only.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/DialogModel.h"

class CORVADoc;
class CORVAObject;
class CORVAView;

class CEditPreviewDlg {
public:
    static constexpr int KeepOldDataCheck = 1087;
    static constexpr int PreviewCheck = 1159;

    CEditPreviewDlg(int templateId, std::string caption);
    virtual ~CEditPreviewDlg();
    CEditPreviewDlg(const CEditPreviewDlg&) = delete;
    CEditPreviewDlg& operator=(const CEditPreviewDlg&) = delete;

    // Start texts and preview state.
    virtual void OnInitDialog();
    // A spin's scroll notification with its new position.
    void OnSpin(int spinId, int position);
    // The user typed into an edit and left it.
    virtual void OnKillFocus(int editId, const std::string& text);
    void OnPreview(bool on);
    // Clears the markers and redraws (the opener's window is gone).
    void OnDestroy();
    // The fields as numbers into the value members; false (members kept)
    // when one does not parse.
    virtual bool OnOK() = 0;
    // Runs the dialog: OnInitDialog, the window, OnOK; true for OK.
    bool DoModal();
    // The dialog whose DoModal runs; null outside.
    static CEditPreviewDlg* Running();

    int TemplateId() const { return m_nTemplate; }
    // The edits in the window's order, and the spins with their paired edit
    // and range.
    virtual std::vector<int> EditIds() const = 0;
    struct SpinSpec {
        int spinId;
        int editId;
        int minimum;
        int maximum;
    };
    virtual std::vector<SpinSpec> Spins() const = 0;
    // The text before an edit.
    virtual std::string EditLabel(int editId) const = 0;

    void SetText(int id, const std::string& text) { m_texts[id] = text; }
    std::string GetText(int id) const;
    // A field's text read as "%f" does: leading blanks, a number, anything
    // after it ignored; nothing when no number starts the text.
    std::optional<float> ReadField(int id) const;
    void UpdatePreview();

    const std::vector<CORVAObject*>* m_pObjects = nullptr;
    int m_nKeepOldData = 0;
    int m_nPreview = 1;

protected:
    // The paired edit and the step of a spin; false for an unknown id.
    virtual bool StepValue(int spinId, int direction) = 0;
    // Whether objects of this kind are previewed.
    virtual bool Previews(int kind) const = 0;
    // Reads the parameters for one preview; false shows nothing.
    virtual bool BeginPreview() = 0;
    // Per object, before its points (Scale takes its centroid here).
    virtual void BeginObject(const std::vector<std::array<float, 3>>& points) { (void)points; }
    virtual std::array<float, 3> NewPosition(const std::array<float, 3>& p) const = 0;

    CORVAView* m_pView = nullptr;
    CORVADoc* m_pDoc = nullptr;

private:
    int m_nTemplate;
    std::string m_strCaption;
    std::map<int, std::string> m_texts;
    std::map<int, int> m_lastSpin;
};

class CEditRotateDlg : public CEditPreviewDlg {
public:
    static constexpr int IDD = 231;
    static constexpr int AngleEdit = 1132, AngleSpin = 1155;
    // Axis point 1 x, y, z and axis point 2 x, y, z.
    static constexpr int Point1Edit[3] = {1021, 1022, 1023};
    static constexpr int Point2Edit[3] = {1024, 1025, 1026};
    static constexpr int Point1Spin[3] = {1163, 1164, 1165};
    static constexpr int Point2Spin[3] = {1160, 1161, 1162};
    // "Pick!" under each axis point: disabled, without a handler.
    static constexpr int PickPoint1Button = 1178, PickPoint2Button = 1177;

    CEditRotateDlg();
    // Angle "0.0", preview on; point 1 at the centroid of all points of the
    // listed clouds, meshes and indexed clouds, point 2 one millimetre along
    // x from it ("%f"); without any point the six fields keep their texts.
    void OnInitDialog() override;
    bool OnOK() override;

    float m_fAngle = 0.0f;   // degrees
    float m_fPoint1[3] = {0.0f, 0.0f, 0.0f};
    float m_fPoint2[3] = {0.0f, 0.0f, 0.0f};

protected:
    bool StepValue(int spinId, int direction) override;
    bool Previews(int kind) const override;
    bool BeginPreview() override;
    std::array<float, 3> NewPosition(const std::array<float, 3>& p) const override;

public:
    std::vector<int> EditIds() const override;
    std::vector<SpinSpec> Spins() const override;
    std::string EditLabel(int editId) const override;

private:
    float m_R[3][3] = {};
    float m_P2[3] = {};
};

// Scale and Translate: three values with a stepping value each.
class CEditAxesDlg : public CEditPreviewDlg {
public:
    void OnKillFocus(int editId, const std::string& text) override;
    bool OnOK() override;

    // The values after OK (Scale: factors; Translate: the vector).
    float m_fValue[3] = {0.0f, 0.0f, 0.0f};
    // The values the spins step from.
    float m_fStepping[3] = {0.0f, 0.0f, 0.0f};
    float m_fStepSize[3] = {0.0f, 0.0f, 0.0f};

protected:
    CEditAxesDlg(int templateId, std::string caption, const int edits[3], const int spins[3], float start);
    bool StepValue(int spinId, int direction) override;
    bool Previews(int kind) const override;
    bool BeginPreview() override;

public:
    std::vector<int> EditIds() const override;
    std::vector<SpinSpec> Spins() const override;
    std::string EditLabel(int editId) const override;

protected:
    int m_edits[3];
    int m_spins[3];
    float m_fParam[3] = {0.0f, 0.0f, 0.0f};
};

class CEditShrinkStretchDlg : public CEditAxesDlg {
public:
    static constexpr int IDD = 232;
    static constexpr int FactorEdit[3] = {1166, 1167, 1168};
    static constexpr int FactorSpin[3] = {1169, 1170, 1171};

    // Factors and stepping values 1, step 0.1.
    CEditShrinkStretchDlg();
    void OnInitDialog() override;

protected:
    void BeginObject(const std::vector<std::array<float, 3>>& points) override;
    std::array<float, 3> NewPosition(const std::array<float, 3>& p) const override;

private:
    std::array<float, 3> m_centroid{};
};

class CEditTranslateDlg : public CEditAxesDlg {
public:
    static constexpr int IDD = 208;
    static constexpr int VectorEdit[3] = {1133, 1134, 1135};
    static constexpr int VectorSpin[3] = {1156, 1157, 1158};

    CEditTranslateDlg();
    // Step sizes from the listed objects' boxes: (1 + 1/n) |sum of maxima -
    // sum of minima| / 200 per axis, a hundredth of the extent for one
    // object; 1 mm without objects.
    void OnInitDialog() override;

protected:
    std::array<float, 3> NewPosition(const std::array<float, 3>& p) const override;
};
