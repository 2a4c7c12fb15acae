// Template 546 of the telescopic crown wizard and the controls of its pages.
#include "restorations/telescopic/TelCrownWizardPages.h"

#include <algorithm>

namespace telcrown_template {

namespace {

using K = TelCrownControlKind;

// Rows of a group box: a label at the left, the field, and the unit at the
// right; sliders sit between label and edit.
const std::vector<TelCrownTemplateControl> kControls = {
    {1663, K::IconButton, "Back", 7, 165, 50, 18},
    {1664, K::IconButton, "Next", 83, 165, 50, 18},
    // Step 0, "Inner Surface".
    {1615, K::GroupBox, "Spacing", 7, 7, 126, 78},
    {1618, K::Label, "Occlusal Surface:", 13, 22, 63, 8},
    {1676, K::Edit, "", 78, 20, 34, 12},
    {1621, K::Label, "mm", 115, 22, 14, 8},
    {1617, K::Label, "Transitional Area:", 13, 38, 63, 8},
    {1675, K::Edit, "", 78, 36, 34, 12},
    {1622, K::Label, "mm", 115, 38, 14, 8},
    {1616, K::Label, "Lateral Surface:", 13, 54, 63, 8},
    {1674, K::Edit, "", 78, 52, 34, 12},
    {1672, K::Label, "mm", 115, 54, 14, 8},
    {1619, K::Label, "Additional Spacing:", 13, 70, 63, 8},
    {1677, K::Edit, "", 78, 68, 34, 12},
    {1673, K::Label, "mm", 115, 70, 14, 8},
    {1685, K::GroupBox, "Area Limits", 7, 92, 126, 48},
    {1688, K::Label, "Occlusal:", 13, 106, 31, 8},
    {1689, K::Slider, "", 44, 104, 38, 12},
    {1693, K::Edit, "", 83, 104, 29, 12},
    {1623, K::Label, "mm", 115, 106, 14, 8},
    {1686, K::Label, "Lateral:", 13, 123, 31, 8},
    {1687, K::Slider, "", 44, 121, 38, 12},
    {1692, K::Edit, "", 83, 121, 29, 12},
    {1624, K::Label, "mm", 115, 123, 14, 8},
    // Step 1, "Minimum Wallthickness".
    {1678, K::GroupBox, "Thickness", 7, 7, 126, 48},
    {1656, K::Label, "General:", 13, 22, 63, 8},
    {1682, K::Edit, "", 78, 20, 34, 12},
    {1680, K::Label, "mm", 115, 22, 14, 8},
    {1657, K::Label, "Margin Line Area:", 13, 38, 63, 8},
    {1683, K::Edit, "", 78, 36, 34, 12},
    {1681, K::Label, "mm", 115, 38, 14, 8},
    {1679, K::GroupBox, "Area Limit", 7, 62, 126, 32},
    {1690, K::Label, "Height:", 13, 77, 31, 8},
    {1694, K::Slider, "", 44, 75, 38, 12},
    {1684, K::Edit, "", 83, 75, 29, 12},
    {1661, K::Label, "mm", 115, 77, 14, 8},
    // Step 2, "Outer Surface": the tab, then its anatomic and its offset page.
    {1740, K::Tab, "", 4, 7, 132, 150},
    {1698, K::GroupBox, "Tooth Model", 7, 27, 126, 72},
    {1733, K::Label, "Library:", 13, 44, 34, 8},
    {1735, K::DropList, "", 48, 42, 79, 12},
    {1737, K::Label, "Tooth:", 13, 64, 34, 8},
    {1736, K::DropList, "", 48, 62, 40, 12},
    {1742, K::GroupBox, "Adjustment", 7, 106, 126, 40},
    {1741, K::RadioButton, "Buccal/Lingual", 13, 118, 62, 10},
    {1743, K::RadioButton, "Mesial/Distal", 76, 118, 55, 10},
    {1744, K::RadioButton, "Occlusal", 13, 132, 62, 10},
    {1745, K::RadioButton, "Free", 76, 132, 55, 10},
    {1699, K::GroupBox, "Thickness", 7, 27, 126, 48},
    {1700, K::Label, "General:", 13, 42, 63, 8},
    {1702, K::Edit, "", 78, 40, 34, 12},
    {1701, K::Label, "mm", 115, 42, 14, 8},
    {1703, K::Label, "Margin Line Area:", 13, 58, 63, 8},
    {1704, K::Edit, "", 78, 56, 34, 12},
    {1705, K::Label, "mm", 115, 58, 14, 8},
    {1706, K::GroupBox, "Area Limit", 7, 82, 126, 32},
    {1707, K::Label, "Height:", 13, 97, 31, 8},
    {1710, K::Slider, "", 44, 95, 38, 12},
    {1708, K::Edit, "", 83, 95, 29, 12},
    {1709, K::Label, "mm", 115, 97, 14, 8},
    // Step 3, "Lingual Band".
    {1711, K::GroupBox, "Band Properties", 7, 7, 126, 64},
    {1722, K::Label, "Height:", 13, 20, 31, 8},
    {1723, K::Slider, "", 44, 18, 38, 12},
    {1718, K::Edit, "", 83, 18, 29, 12},
    {1721, K::Label, "mm", 115, 20, 14, 8},
    {1713, K::Label, "Width:", 13, 33, 31, 8},
    {1724, K::Slider, "", 44, 31, 38, 12},
    {1712, K::Edit, "", 83, 31, 29, 12},
    {1714, K::Label, "mm", 115, 33, 14, 8},
    {1717, K::Label, "Angle:", 13, 46, 31, 8},
    {1725, K::Slider, "", 44, 44, 38, 12},
    {1715, K::Edit, "", 83, 44, 29, 12},
    {1716, K::Label, "\xC2\xB0", 115, 46, 14, 8},
    {1719, K::Label, "Adjust:", 13, 59, 34, 8},
    {1720, K::DropList, "", 48, 57, 64, 12},
    {1732, K::IconButton, "Skip", 40, 77, 60, 18},
    // Step 4, "Anatomic Freeforming".
    {1751, K::GroupBox, "Select Region", 7, 7, 126, 48},
    {1746, K::RadioButton, "Cusps", 13, 19, 60, 10},
    {1747, K::RadioButton, "Parts", 13, 30, 60, 10},
    {1748, K::RadioButton, "Complete", 13, 41, 60, 10},
    {1749, K::IconButton, "Undo", 22, 64, 45, 18},
    {1750, K::IconButton, "Redo", 72, 64, 45, 18},
    // Step 5, "Anatomic Reduction": the tab, then its partial and its full page.
    {1764, K::Tab, "", 4, 7, 132, 150},
    {1752, K::GroupBox, "Reduction Parameters", 7, 27, 126, 70},
    {1757, K::IconButton, "Define Area", 35, 40, 70, 18},
    {1754, K::Label, "Depth:", 13, 66, 44, 8},
    {1758, K::Edit, "", 60, 64, 40, 12},
    {1755, K::Label, "mm", 103, 66, 14, 8},
    {1756, K::Label, "Max. Depth:", 13, 82, 44, 8},
    {1759, K::CheckBox, "Aktivieren1", 60, 82, 8, 8},
    {1760, K::GroupBox, "Reduction Parameters", 7, 27, 126, 92},
    {1761, K::Label, "Occlusal:", 13, 42, 44, 8},
    {1762, K::Edit, "", 60, 40, 40, 12},
    {1763, K::Label, "mm", 103, 42, 14, 8},
    {1766, K::Label, "Labial:", 13, 57, 44, 8},
    {1765, K::Edit, "", 60, 55, 40, 12},
    {1768, K::Label, "mm", 103, 57, 14, 8},
    {1769, K::Label, "Lingual:", 13, 72, 44, 8},
    {1767, K::Edit, "", 60, 70, 40, 12},
    {1771, K::Label, "mm", 103, 72, 14, 8},
    {1772, K::Label, "Mesial:", 13, 87, 44, 8},
    {1770, K::Edit, "", 60, 85, 40, 12},
    {1774, K::Label, "mm", 103, 87, 14, 8},
    {1775, K::Label, "Distal:", 13, 102, 44, 8},
    {1773, K::Edit, "", 60, 100, 40, 12},
    {1776, K::Label, "mm", 103, 102, 14, 8},
};

// Ids of the rows in kControls that make up step 0. A control added to a page needs both its row
// there and its id here. Back (1663) and Next (1664) are in none of these lists, because they
// belong to no single step.
const std::vector<int> kPage0 = {1615, 1618, 1676, 1621, 1617, 1675, 1622, 1616, 1674, 1672, 1619,
                                 1677, 1673, 1685, 1688, 1689, 1693, 1623, 1686, 1687, 1692, 1624};
// The first frame of this page, 1678, starts at 7, 7 like 1615 of step 0 and the first frames of
// steps 3 and 4. The pages share one area of the template, so the controls of two steps would
// cover each other if shown together.
const std::vector<int> kPage1 = {1678, 1656, 1682, 1680, 1657, 1683, 1681, 1679, 1690, 1694, 1684, 1661};
// The tab 1740 stands in both lists of step 2, so it belongs to the page whichever variant is
// chosen. It spans 7 to 157 vertically and so ends above the buttons at 165.
const std::vector<int> kPage2Anatomic = {1740, 1698, 1733, 1735, 1737, 1736, 1742, 1741, 1743, 1744, 1745};
// Frame 1699 starts at 7, 27, exactly where 1698 of the anatomic variant does. Apart from the tab
// the two lists have no id in common, so changing the variant means exchanging all the other
// controls.
const std::vector<int> kPage2Offset = {1740, 1699, 1700, 1702, 1701, 1703, 1704, 1705, 1706, 1707, 1710, 1708, 1709};
// Listed by id and not in the row order of kControls as the other pages are, so a position in this
// list says nothing about the place on the page. The Skip button 1732 is part of it.
const std::vector<int> kBand = {1711, 1712, 1713, 1714, 1715, 1716, 1717, 1718,
                                1719, 1720, 1721, 1722, 1723, 1724, 1725, 1732};
const std::vector<int> kPage4 = {1751, 1746, 1747, 1748, 1749, 1750};
// The tab 1764 is shared with the full variant, as 1740 is in step 2. The check box 1759 belongs
// to this variant only.
const std::vector<int> kPage5Partial = {1764, 1752, 1757, 1754, 1758, 1755, 1756, 1759};
// One frame and five rows of label, edit and unit, which with the tab makes 17 ids. The frame 1760
// starts at the same place as 1752 of the partial variant, so only one of the two lists fits on
// the page at a time.
const std::vector<int> kPage5Full = {1764, 1760, 1761, 1762, 1763, 1766, 1765, 1768, 1769,
                                     1767, 1771, 1772, 1770, 1774, 1775, 1773, 1776};
// PageControls returns a reference, so an unknown step needs a lasting empty list; a temporary
// would be gone before the caller could read it.
const std::vector<int> kNone;

}   // namespace

// The table is a namespace-scope vector filled during static initialization. A static initializer
// in another source file could run earlier and find it empty; the same holds for the id lists.
const std::vector<TelCrownTemplateControl>& Controls() { return kControls; }

// Searches row by row, so if an id stood in two rows the first would win. The pointer leads into
// the constant table and stays valid while the program runs. An unknown id gives null, which
// callers must check.
const TelCrownTemplateControl* Find(int id)
{
    const auto it = std::find_if(kControls.begin(), kControls.end(),
                                 [id](const TelCrownTemplateControl& control) { return control.id == id; });
    return it == kControls.end() ? nullptr : &*it;
}

// Covers the three drop lists of the template, 1735, 1736 and 1720. A further drop list needs a
// case here, or it gets no entries. The vector is a fresh copy, but its pointers lead to string
// literals and outlive it.
std::vector<const char*> ComboItems(int id)
{
    switch (id) {
    case 1735:
        // The bytes C2 AE are the registered sign in UTF-8, so the text has to be shown as UTF-8,
        // like the degree sign in the table.
        return {"ORLA DENTIFORM\xC2\xAE"};
    case 1736:
        // Two-digit tooth numbers: the first digit is the quadrant, 1 to 4, the second the tooth,
        // 1 to 7. With seven entries per quadrant the index is (quadrant - 1) * 7 + tooth - 1, so
        // "36" stands at 2 * 7 + 5 = 19. The eighth teeth are not offered.
        return {"11", "12", "13", "14", "15", "16", "17", "21", "22", "23", "24", "25", "26", "27",
                "31", "32", "33", "34", "35", "36", "37", "41", "42", "43", "44", "45", "46", "47"};
    case 1720:
        return {"Width", "Angle", "Segment"};
    default:
        return {};
    }
}

// Each flag counts in one step only: anatomicOuter in step 2, partialReduction in step 5.
// PageControls(2, false, true) therefore gives the offset page whatever the reduction mode. The
// lists are constants, so the reference may be kept.
const std::vector<int>& PageControls(int step, bool anatomicOuter, bool partialReduction)
{
    switch (step) {
    case 0:
        return kPage0;
    case 1:
        return kPage1;
    case 2:
        return anatomicOuter ? kPage2Anatomic : kPage2Offset;
    case 3:
        return kBand;
    case 4:
        return kPage4;
    case 5:
        return partialReduction ? kPage5Partial : kPage5Full;
    default:
        // Reached for a negative step or one above 5: the caller gets an empty list to loop over
        // and no error.
        return kNone;
    }
}

// The same list object that PageControls returns for step 3, available without naming a step or
// the flags. A change to kBand thus reaches both.
const std::vector<int>& BandControls() { return kBand; }

}   // namespace telcrown_template
