#pragma once
// The retention offset tool (template 505 "Retention Offset"): builds the
// closed offset shell of the fixed model's area inside "RetentionBorder" at
// the typed offset, adds it as "RetentionOffsetIP" in the undo step
// "Retention Area" and, when it closes after that OK, opens the retention
// area tool with holes and stops on it. A failed shell closes the tool
// silently as Cancel does; "RetentionBorder" goes in every case.
//
// Opening (the curve tool after accepting a type 9 curve):
//   auto* tool = new CCastRetentionOffsetDlg;
//   tool->Create(CCastRetentionOffsetDlg::TemplateId);
//   tool->ShowWindow();
//
// Millimetres. User-interface thread only.

#include <cstdint>
#include <memory>

#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;
class CObjTriMesh;

class CCastRetentionOffsetDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 505;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdOffset = 1630;
    static constexpr float DefaultOffset = 0.5f;
    static constexpr uint32_t OffsetColour = 0xD7C6FF;

    CCastRetentionOffsetDlg();
    ~CCastRetentionOffsetDlg() override;

    bool OnInitDialog() override;
    // Text in the field that is no number: message 442 "Invalid
    // parameters!", and the tool stays open.
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    // "RetentionBorder" deleted, detached; after a successful OK the holes-
    // and-stops tool opens (template 506, shown); then the object deletes
    // itself (the status bar is left as it is).
    void PostNcDestroy() override;

    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

    CObjTriMesh* m_pModel = nullptr;
    CObjPtCloud* m_pBorderCurve = nullptr;
    int32_t m_bDone = 0;

private:
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};

// Registers the follow-ups of the curve tool for the cast retention family:
// curve type 9 ("RetentionBorder") opens the retention offset tool, type 13
// ("RetBeadsArea") the retention beads tool on the mesh the curve was drawn
// on. Call once at start-up.
void RegisterCastRetentionFollowUps();
