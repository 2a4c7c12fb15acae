#pragma once
// Repair Mesh (command 33532, template 472): analyses a copy of one mesh for
// the eight defects of CORVARepairMesh, shows the affected triangles (grown
// by "Enlarge Region" rings) in red and their counts beside the checks,
// repairs the copy with "Apply" as often as wanted and hands it to the
// document on OK, in one undo step "Repair Mesh" (beside the mesh with "Keep
// old data", else in its place). Closing the window discards the copy. The
// view keeps its navigation (no picking).
//
// The three value edits are read whenever a check or "Apply" needs them; an
// edit that does not hold a number keeps the value last read from it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/repair/CORVARepairMesh.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CRepairMeshDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 472;
    // The check boxes and their result texts, by check number 1 to 8.
    static constexpr int CheckIds[CORVARepairMesh::NumChecks] = {1600, 1602, 1604, 1008, 1009, 1010, 1011, 1013};
    static constexpr int ResultIds[CORVARepairMesh::NumChecks] = {1601, 1603, 1605, 1606, 1607, 1608, 1609, 1610};
    static constexpr int IDC_APPLY = 1611;
    static constexpr int IDC_MORE = 1316;
    static constexpr int IDC_ADVANCED_GROUP = 1317;
    static constexpr int IDC_COMPONENT_LIMIT = 1612;
    static constexpr int IDC_HOLE_LIMIT = 1613;
    static constexpr int IDC_ENLARGE = 1614;
    static constexpr int IDC_SPIKE_ANGLE = 1620;
    static constexpr int IDC_KEEP_OLD_DATA = 1087;
    // The labels and units the collapsed dialog greys out.
    static constexpr int AdvancedStatics[] = {1615, 1616, 1617, 1618, 1619, 1621, 1622};

    CRepairMeshDlg();
    ~CRepairMeshDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void Draw() override;

    // check: 1 to 8.
    void OnCheckToggled(int check);
    void OnApply();
    void OnMoreLess();
    void OnKillfocusEnlargeRegion();
    // Grows the selection with the given ring count and remembers it.
    void SetRingCount(int rings);

    CObjTriMesh* GetWorkingCopy() const { return m_pCopy.get(); }
    CObjTriMesh* GetSource() const { return m_pSource; }

    // ---- state ----
    int fullHeight = 0;
    int collapsedHeight = 0;
    uint8_t expanded = 0;
    uint8_t accepted = 0;
    uint8_t drawing = 0;
    int keepOldData = 0;
    int ringCount = 3;
    std::vector<int32_t> display;
    CORVARepairMesh repair;
    int sourceVisibility = 1;
    // The values last read from the three edits.
    float componentArea = 0.0f;
    float holeLength = 0.0f;
    float spikeAngle = 65.0f;

private:
    void Collapse(bool collapse);
    // Reads the three values (keeping the last good one of an edit that does
    // not parse) and, with flags, the eight check states.
    void ReadValues();
    void ReadFlags(int flags[CORVARepairMesh::NumChecks]) const;
    int ReadRingCount();
    void GrowSelection(int rings);
    void ShowCounts(const int counts[CORVARepairMesh::NumChecks]);

    CObjTriMesh* m_pSource = nullptr;
    std::unique_ptr<CObjTriMesh> m_pCopy;
};
