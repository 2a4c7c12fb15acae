#pragma once
// Fill Holes (command 33240, template 382): lists the holes of a copy of one
// mesh, smallest area first, shows their borders in the view and closes the
// selected hole with "Fill Hole" or the hole whose border the user clicks.
// OK merges every patch into the copy and puts it into the document in
// place of the mesh, in one undo step "Fill Hole", with status "Filled";
// Cancel discards everything. Until OK no document object changes.
//
// With exactly one hole nothing is selected at start: the user selects it or
// clicks its border. A hole that cannot be closed gives "Filling failed!"
// and stays in the list.

#include <memory>
#include <string>
#include <vector>

#include "mesh/repair/CORVAFillHole.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class FillHoleDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 382;
    static constexpr int IDC_DESCRIPTION = 1366;
    static constexpr int IDC_HOLE_LIST = 1138;
    static constexpr int IDC_FILL_HOLE = 1369;

    FillHoleDlg();
    ~FillHoleDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override;
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    void OnSelchangeHoleList();
    void OnFillHole();

    CObjTriMesh* GetSource() const { return m_pSource; }
    CObjTriMesh* GetWorkingCopy() const { return m_pCopy.get(); }

    // ---- state ----
    int drawing = 0;
    int selectedListIndex = -1;
    int selectedHole = -1;
    // Patches of the holes filled so far (owned by the filler's records).
    std::vector<CObjTriMesh*> filledPatches;
    CORVAFillHole filler;

private:
    struct Entry {
        std::string text;
        int hole;
    };
    // The list box and the tool's object list after an entry left them.
    void RefillList();

    CObjTriMesh* m_pSource = nullptr;
    std::unique_ptr<CObjTriMesh> m_pCopy;
    // The list box entries, in the order of the tool's object list.
    std::vector<Entry> m_Entries;
};
