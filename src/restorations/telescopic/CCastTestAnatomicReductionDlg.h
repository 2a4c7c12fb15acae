#pragma once
// The stand-alone anatomic reduction tool (template 596, "Reduction"): reduces
// the library part of the document's "Anatomic Crown" either inside an area
// outlined with the curve tool (curve type 11, "TelCrownRedArea"), by one
// depth, or completely, by a depth per tooth surface; OK puts the reduced
// crown ("Reduced") and the crown part back into the document in the undo
// step "Anatomic Reduction".
//
// The area's display copy ("DrawRedArea") is a document object the tool
// adds and removes again (Select, closing), known to it by id only: the
// document alone owns it. Select clears the
// previous area, so a stale one never drives OK. A document without
// "Anatomic Crown" cannot be reduced: the start says so (message 380) and
// the tool closes.
//
// User-interface thread only.

#include <cstdint>
#include <string>

#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CObjPtCloud;

class CCastTestAnatomicReductionDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 596;
    static constexpr int IdSelect = 1626;
    static constexpr int IdPartialDepth = 1017;
    static constexpr int IdOcclusal = 1018;
    static constexpr int IdLabial = 1019;
    static constexpr int IdLingual = 1023;
    static constexpr int IdMesial = 1024;
    static constexpr int IdDistal = 1025;
    static constexpr int AreaCurveType = 11;
    static constexpr int MissingObjectsMessage = 380;
    static constexpr int ReductionErrorMessage = 347;
    static constexpr uint32_t AreaColour = 0xFFC0C0;

    CCastTestAnatomicReductionDlg();
    ~CCastTestAnatomicReductionDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // Button 1626: the previous area goes, the curve tool opens on the crown part.
    void OnSelect();
    // The curve tool's end (curve type not looked at; result 1 accepted).
    void OnChildToolEnded(int code, int result) override;
    // The crown part of "Anatomic Crown": the triangles with a corner tagged
    // above 1 and their vertices. False (part empty) without the object.
    bool LoadCrownPart(CObjTriMesh& part) const;

    CObjTriMesh crownPart;
    CObjTriMesh reductionArea;
    // The document id of the area's display copy ("DrawRedArea"), -1 for
    // none. The document owns the copy; the tool finds it by id, so one
    // deleted meanwhile is never touched.
    int areaDisplayId = -1;

private:
    void ShowMessage(int id, const char* english) const;
    std::string Text(int id, const char* english) const;
    float ReadEdit(int id) const;
    // Deletes "TelCrownRedArea" and the display copy, and empties the area.
    void ClearArea();
};
