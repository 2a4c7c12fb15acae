#pragma once
// "Delete Triangles" (command 33245) and "Invert Triangles" (command 33394),
// template 385 with its OK button: clicks on the first selected mesh toggle
// triangles in a set; OK writes a new mesh in place of the source, without
// the set's triangles ("Trimmed") or with them turned round ("Inverted"), in
// one undo step named after the command. OK with an empty set, and Escape,
// end it without a change.

#include <cstdint>
#include <set>

#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CEditDelTrisDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 385;
    static constexpr int ActionInvert = 0;
    static constexpr int ActionDelete = 1;

    CEditDelTrisDlg();

    bool OnInitDialog() override;
    // A triangle of the mesh leaves the set when it is in it, else joins it.
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    void OnOK() override;

    // 1 delete, 0 invert; the dispatcher sets it after creating the window.
    int m_nAction = ActionDelete;
    CObjTriMesh* mesh = nullptr;
    std::set<int32_t> picked;
    // The mesh the last OK added (null before or when nothing was changed).
    CObjTriMesh* result = nullptr;
};
