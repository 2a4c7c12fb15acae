#pragma once
// The steps every cast element tool takes the same way, in one base between
// CInteractionDlg and the tools (stabilizer, clasp, connector, finish line,
// library tooth, retention, occlusal rest, upper base):
//
//   opening   SetElementToEdit (before Create); an element to edit without
//             its tool's record is refused with message 380 and the tool
//             closes with nothing changed (RefuseEditing);
//   working   the element in progress is added inside the tool's undo step
//             (AddElementInProgress): "CastConstIP", colour 0xFFE2A6,
//             display mode 11; an edited element moves into the step;
//   OK        FinalizingScope around the Boolean step; on failure
//             ReportFinalizingFailed ("Finalizing failed!", the tool stays
//             open); on success CommitElement: "CastConst", 0x4A9543,
//             transparency 0.5, the record, reduced copy 0.02, the
//             document's changed flag, OnToolCommitted, window destroyed;
//   Cancel    CancelElement: the step undone (the new element goes, an
//             edited one comes back), window destroyed;
//   closing   CloseElementTool from PostNcDestroy: the tool's curves
//             deleted, display mode 12 on every "CastConst" object, the
//             edited element unlocked.
//
// The dimensions last accepted with each tool in this run of the program
// are in RememberedCastDimensions(); a tool starts from them while the
// setting "StoreDimensions" is on and the value is not 0 (nothing accepted
// yet), else from its defaults.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/document/CInteractionDlg.h"

class CORVAObject;
class CObjTriMesh;
class ObjectParamRecord;

// The element tools' dimensions accepted with OK since the program started;
// 0 until the first acceptance, never saved.
struct CastRememberedDimensions {
    float stabilizerDiameter = 0.0f;
    // Per clasp kind (0 clasp, 1 lower base, 2 connector bar).
    float claspWidth[3] = {0.0f, 0.0f, 0.0f};
    float claspHeight[3] = {0.0f, 0.0f, 0.0f};
    float claspOffset[3] = {0.0f, 0.0f, 0.0f};
    // The connector's semi-axes.
    float connectorA = 0.0f;
    float connectorB = 0.0f;
    float finishLineWidth = 0.0f;
    float finishLineHeight = 0.0f;
};
CastRememberedDimensions& RememberedCastDimensions();

class CCastElementTool : public CInteractionDlg {
public:
    static constexpr uint32_t ElementColour = 0x4A9543;
    static constexpr uint32_t InProgressColour = 0xFFE2A6;
    static constexpr float ElementTransparency = 0.5f;
    static constexpr int InProgressDisplayMode = 11;
    static constexpr int CastDisplayMode = 12;
    static constexpr float ReducedMeshTolerance = 0.02f;
    static constexpr const char* ElementStatus = "CastConst";
    static constexpr const char* InProgressStatus = "CastConstIP";

    static constexpr int ReadyString = 201;
    static constexpr int FinalizingString = 215;
    static constexpr int FinalizingFailedString = 216;
    static constexpr int EditingImpossibleString = 380;
    static constexpr const char* EditingImpossibleText =
        "Editing not possible!\nPlease delete and create the element once again.";

    explicit CCastElementTool(int templateId);
    ~CCastElementTool() override;

    // The element to reopen (null: a new element); set before Create.
    void SetElementToEdit(CORVAObject* element);
    CORVAObject* GetElementToEdit() const { return m_pElementToEdit; }
    // The element the tool makes or edits, once added to the document.
    CObjTriMesh* GetElement() const { return m_pElement; }
    bool IsElementCreated() const { return m_bCreated; }

protected:
    // True when the element to edit carries a record of the given type that
    // its tool can read; the tools check the record's load too.
    bool ElementToEditHasRecord(int recordType) const;
    // An element that cannot be reopened: message 380, the window destroyed,
    // the document as it was (no step begun, nothing locked).
    void RefuseEditing();

    // Begins the undo step (string labelId, English fallback) and adds
    // `element` (owned by the document from here on): with the element to
    // edit as source, not kept, else without source and its id recorded in
    // the step. Name, status "CastConstIP", colour 0xFFE2A6, display mode 11
    // and `transparency`; the edited element is locked.
    void AddElementInProgress(CObjTriMesh* element, int labelId, const char* label, const std::string& name,
                              float transparency);

    // While OK computes: "Finalizing..." in status pane 0, the wait cursor,
    // the view's cursor state 2; then state 0 and "Ready".
    class FinalizingScope {
    public:
        explicit FinalizingScope(CCastElementTool& tool);
        ~FinalizingScope();
        FinalizingScope(const FinalizingScope&) = delete;
        FinalizingScope& operator=(const FinalizingScope&) = delete;

    private:
        CCastElementTool& m_Tool;
        struct Cursor;
        Cursor* m_pCursor;
    };

    // "Finalizing failed!" (216); the tool stays open with its element.
    void ReportFinalizingFailed();

    // The success of OK: the element takes `geometry` (swapped in), status
    // "CastConst", colour 0x4A9543, transparency 0.5, the record that
    // `storeRecord` writes, its reduced copy (0.02); the document's changed
    // flag, OnToolCommitted, then the window is destroyed. The tool stores
    // its remembered dimensions before.
    void CommitElement(CObjTriMesh& geometry, const std::function<void(ObjectParamRecord&)>& storeRecord);

    // Cancel: the step undone and forgotten when the element was created,
    // then the window destroyed.
    void CancelElement();

    // The closing steps, for PostNcDestroy (the tool calls the base's
    // PostNcDestroy after): the document's objects of the given names
    // deleted, display mode 12 on every cast object, the edited element
    // unlocked, all views updated.
    void CloseElementTool(const std::vector<std::string>& curveNames);

    // The remembered value while "StoreDimensions" is on and it is not 0,
    // else the default.
    float RememberedOr(float remembered, float defaultValue) const;

    // The string table's text (English without an application).
    std::string Text(int id, const char* english) const;
    void SetStatus(int id, const char* english, int pane);
    void ShowMessage(int id, const char* english);
    // The panel's controls (nothing without a window).
    void SetItemText(int id, const std::string& text);
    std::string GetItemText(int id) const;
    void EnableItem(int id, bool enable);
    void UpdateViews();

    // The element made or edited (document-owned), null before.
    CObjTriMesh* m_pElement = nullptr;
    bool m_bCreated = false;

private:
    CORVAObject* FindEdited() const;

    CORVAObject* m_pElementToEdit = nullptr;
    int m_nEditedId = -1;
};
