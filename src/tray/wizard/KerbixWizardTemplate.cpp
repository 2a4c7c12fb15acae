// Template 642 of the tray wizard and the model of its shown controls,
// rectangles and focus.
#include "tray/wizard/KerbixWizardTemplate.h"

#include <algorithm>

namespace {

using K = KerbixControlKind;

// Windows rounds dialog units to pixels as MulDiv does: to the nearest, halves away from zero.
int MulDiv(int value, int numerator, int denominator)
{
    // The product is taken in 64 bits, so a large coordinate times the base unit cannot overflow
    // before the division brings it back into range.
    const long long product = static_cast<long long>(value) * numerator;
    // The divisors used here are 4 and 8, so half is 2 or 4. Adding it before a truncating
    // division is what turns truncation into rounding.
    const long long half = denominator / 2;
    // Integer division cuts towards zero, so the half has to be added with the sign of the
    // product. For 7 * 6 / 4 the product is 42, and 44 / 4 gives 11 for the exact 10.5; for -7 the
    // result is -11.
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

// Each row holds id, kind, text, then x, y, width and height in dialog units. Rows of different
// wizard pages and panels overlap on purpose of layout, for example several buttons at 21, 14, so
// what the user sees depends on which ids are shown. The height of a drop list includes its opened
// list, which is why 280 is possible in a row starting at 90. An id works as a key for Find and
// for the control states, so a new row needs an id of its own, or 0 if it is never to be
// addressed.
const std::vector<KerbixTemplateControl> kControls = {
    {0, K::Rule, "", 0, 270, 142, 2},
    {1663, K::IconButton, "Back", 7, 278, 55, 22},
    {1664, K::IconButton, "Next", 80, 278, 55, 22},
    {1783, K::Label, "Job-ID:", 7, 17, 40, 8},
    {1789, K::Edit, "", 50, 15, 85, 12},
    {1784, K::Label, "Patient:", 7, 32, 40, 8},
    {1790, K::Edit, "", 50, 30, 85, 12},
    {1785, K::Label, "Dentist:", 7, 47, 40, 8},
    {1791, K::Edit, "", 50, 45, 85, 12},
    {1786, K::Label, "Technician:", 7, 62, 40, 8},
    {1792, K::Edit, "", 50, 60, 85, 12},
    {1787, K::Label, "Date:", 7, 77, 40, 8},
    {1793, K::Edit, "", 50, 75, 85, 12},
    {1796, K::Label, "Indication:", 7, 92, 40, 8},
    {1842, K::DropList, "", 50, 90, 85, 280},
    {1801, K::Label, "Material:", 7, 108, 40, 8},
    {1846, K::DropList, "", 50, 106, 85, 280},
    {1788, K::Label, "Comment:", 7, 124, 40, 8},
    {1794, K::MultiLineEdit, "", 50, 122, 85, 38},
    {1795, K::Button, "Import Model", 21, 14, 100, 22},
    {1820, K::Button, "Manual Axis", 21, 14, 100, 22},
    {1695, K::GroupBox, "Manual Axis", 7, 44, 128, 39},
    {1843, K::Button, "OK", 21, 57, 45, 16},
    {1844, K::Button, "Cancel", 76, 57, 45, 16},
    {1822, K::Button, "Manual Block Out", 21, 14, 100, 22},
    {1824, K::Button, "Add Wax Geometry", 21, 39, 100, 22},
    {1823, K::Button, "Adjust Wax", 21, 64, 100, 22},
    {1966, K::Button, "Locate Implant", 21, 89, 100, 22},
    {1847, K::GroupBox, "Manual Block Out", 7, 119, 128, 50},
    {1845, K::CheckBox, "Invert Selection", 21, 132, 67, 10},
    {1821, K::Button, "OK", 21, 146, 45, 16},
    {1848, K::Button, "Cancel", 76, 146, 45, 16},
    {1849, K::GroupBox, "Add Wax Geometry", 7, 119, 128, 73},
    {1850, K::Label, "Geometry:", 21, 132, 48, 8},
    {1851, K::DropList, "", 21, 142, 100, 146},
    {1852, K::Button, "OK", 21, 166, 45, 16},
    {1853, K::Button, "Cancel", 76, 166, 45, 16},
    {1854, K::GroupBox, "Adjust Wax", 7, 119, 128, 129},
    {1859, K::RadioButton, "Add Material", 21, 133, 56, 8},
    {1860, K::RadioButton, "Remove Material", 21, 143, 69, 8},
    {1861, K::RadioButton, "Smoothing", 21, 153, 49, 8},
    {1855, K::Label, "Radius:", 21, 169, 33, 8},
    {1862, K::Edit, "", 70, 167, 30, 12},
    {1857, K::Label, "mm", 107, 169, 12, 8},
    {1856, K::Label, "Depth:", 21, 184, 33, 8},
    {1863, K::Edit, "", 70, 182, 30, 12},
    {1858, K::Label, "mm", 107, 184, 12, 8},
    {1864, K::Button, "<--", 48, 199, 20, 20},
    {1865, K::Button, "-->", 76, 199, 20, 20},
    {1866, K::Button, "OK", 21, 223, 45, 16},
    {1867, K::Button, "Cancel", 76, 223, 45, 16},
    {1975, K::GroupBox, "Locate Implant", 7, 119, 128, 144},
    {1976, K::Label, "System:", 13, 134, 26, 8},
    {1968, K::DropList, "", 42, 132, 87, 146},
    {1981, K::Label, "Type:", 13, 149, 21, 8},
    {1967, K::DropList, "", 42, 147, 87, 146},
    {1984, K::Label, "Tray:", 13, 164, 21, 8},
    {1988, K::DropList, "", 42, 162, 87, 146},
    {1985, K::Label, "Length:", 13, 179, 24, 8},
    {1969, K::DropList, "", 42, 177, 87, 146},
    {1991, K::Label, "Post Height:", 13, 181, 48, 8},
    {1990, K::Edit, "", 81, 179, 30, 12},
    {1992, K::Label, "mm", 115, 181, 12, 8},
    {1982, K::Label, "Cap Height:", 13, 196, 61, 8},
    {1970, K::Edit, "", 81, 194, 30, 12},
    {1983, K::Label, "mm", 115, 196, 12, 8},
    {1979, K::Label, "Channel Height:", 13, 211, 56, 8},
    {1971, K::Edit, "", 81, 209, 30, 12},
    {1980, K::Label, "mm", 115, 211, 12, 8},
    {1977, K::Label, "Post Diameter:", 13, 226, 59, 8},
    {1972, K::Edit, "", 81, 224, 30, 12},
    {1978, K::Label, "mm", 115, 226, 12, 8},
    {1973, K::Button, "OK", 13, 241, 45, 16},
    {1987, K::Button, "X", 61, 241, 20, 16},
    {1974, K::Button, "Cancel", 84, 241, 45, 16},
    {1993, K::GroupBox, "Delete Implant", 7, 119, 128, 39},
    {1989, K::Button, "Delete", 48, 132, 45, 16},
    {1994, K::Button, "Cancel", 48, 132, 45, 16},
    {1817, K::Button, "Define Contour", 21, 14, 100, 22},
    {1818, K::Button, "Define Local Area", 21, 39, 100, 22},
    {1819, K::Button, "Define Vestibular Fold", 21, 64, 100, 22},
    {1825, K::Button, "Define Occlusal Plane", 21, 89, 100, 22},
    {1868, K::GroupBox, "Define Stuff", 7, 119, 128, 39},
    {1834, K::Button, "Cancel", 48, 132, 45, 16},
    {1934, K::GroupBox, "Define Stuff", 7, 119, 128, 50},
    {1936, K::CheckBox, "Ignore Color Marking", 29, 131, 83, 10},
    {1935, K::Button, "Cancel", 48, 145, 45, 16},
    {1938, K::GroupBox, "Delete Elements", 7, 119, 128, 39},
    {1937, K::Button, "Select", 48, 132, 45, 16},
    {1940, K::Button, "Cancel", 48, 132, 45, 16},
    {1773, K::GroupBox, "Material Thickness", 7, 14, 127, 70},
    {1768, K::Label, "General:", 21, 27, 36, 8},
    {1799, K::Edit, "", 66, 25, 35, 12},
    {1770, K::Label, "mm", 109, 27, 14, 8},
    {1771, K::Label, "Edge:", 21, 42, 42, 8},
    {1804, K::Edit, "", 66, 40, 35, 12},
    {1772, K::Label, "mm", 109, 42, 14, 8},
    {1826, K::Button, "Local Edge Thinning", 21, 56, 100, 22},
    {1774, K::GroupBox, "Spacer", 7, 90, 127, 46},
    {1767, K::Label, "General:", 21, 103, 32, 8},
    {1798, K::Edit, "", 66, 101, 35, 12},
    {1769, K::Label, "mm", 109, 103, 14, 8},
    {1775, K::Label, "Local:", 21, 118, 32, 8},
    {1800, K::Edit, "", 66, 116, 35, 12},
    {1776, K::Label, "mm", 109, 118, 14, 8},
    {1777, K::GroupBox, "Local Edge Thinning", 7, 142, 127, 54},
    {1778, K::Label, "Thickness:", 21, 155, 42, 8},
    {1805, K::Edit, "", 66, 153, 35, 12},
    {1779, K::Label, "mm", 109, 155, 14, 8},
    {1827, K::Button, "OK", 21, 171, 45, 16},
    {1869, K::Button, "Cancel", 76, 171, 45, 16},
    {1997, K::Note, "", 7, 199, 128, 44},
    {1828, K::Button, "Attach Elements", 21, 14, 100, 22},
    {1841, K::Button, "Attach Occlusal Rim", 21, 39, 100, 22},
    {1829, K::Button, "Add Gingiva Stops", 21, 64, 100, 22},
    {1870, K::GroupBox, "Attach Elements", 7, 94, 128, 73},
    {1871, K::Label, "Element:", 21, 107, 48, 8},
    {1872, K::DropList, "", 21, 117, 100, 146},
    {1873, K::Button, "OK", 21, 141, 45, 16},
    {1874, K::Button, "Cancel", 76, 141, 45, 16},
    {1875, K::GroupBox, "Add Gingiva Stops", 7, 94, 128, 55},
    {1876, K::Label, "Diameter: ", 20, 109, 30, 8},
    {1878, K::Edit, "", 66, 107, 35, 12},
    {1877, K::Label, "mm", 110, 109, 14, 8},
    {1879, K::Button, "OK", 48, 125, 45, 16},
    {33722, K::GroupBox, "Delete Elements", 7, 94, 128, 39},
    {1880, K::Button, "Select", 48, 107, 45, 16},
    {1939, K::Button, "Cancel", 48, 107, 45, 16},
    {1998, K::Note, "", 7, 199, 128, 44},
    {1943, K::GroupBox, "Define Stuff", 7, 94, 128, 39},
    {1942, K::Button, "Cancel", 48, 107, 45, 16},
    {1944, K::GroupBox, "Attach Occlusal Rim", 7, 94, 128, 146},
    {1946, K::Label, "Occlusal Distance:", 13, 109, 59, 8},
    {1941, K::Edit, "", 79, 107, 30, 12},
    {1945, K::Label, "mm", 115, 109, 14, 8},
    {1949, K::Label, "Left Width:", 13, 124, 37, 8},
    {1947, K::Edit, "", 79, 122, 30, 12},
    {1948, K::Label, "mm", 115, 124, 14, 8},
    {1952, K::Label, "Front Width:", 13, 139, 42, 8},
    {1950, K::Edit, "", 79, 137, 30, 12},
    {1951, K::Label, "mm", 115, 139, 14, 8},
    {1955, K::Label, "Right Width:", 13, 154, 41, 8},
    {1953, K::Edit, "", 79, 152, 30, 12},
    {1954, K::Label, "mm", 115, 154, 14, 8},
    {1956, K::Label, "Decrease:", 13, 169, 34, 8},
    {1959, K::CheckBox, "Left", 73, 169, 27, 8},
    {1960, K::CheckBox, "Right", 102, 169, 29, 8},
    {1961, K::CheckBox, "Notch distance:", 13, 184, 62, 8},
    {1957, K::Edit, "", 80, 182, 30, 12},
    {1958, K::Label, "mm", 116, 184, 14, 8},
    {1962, K::Label, "Notch Type:", 13, 199, 40, 8},
    {1963, K::SortedDropList, "", 73, 197, 57, 43},
    {1964, K::DefaultButton, "OK", 13, 217, 46, 16},
    {1965, K::Button, "Cancel", 81, 217, 45, 16},
    {1830, K::Button, "Add Holes", 21, 14, 100, 22},
    {1840, K::Button, "Add Implant Hole", 21, 39, 100, 22},
    {1831, K::Button, "Add Hole Area", 21, 64, 100, 22},
    {1832, K::Button, "Add Retention Area", 21, 89, 100, 22},
    {1833, K::Button, "Add Engraving", 21, 114, 100, 22},
    {1835, K::Button, "Add Beading", 21, 222, 100, 22},
    {1881, K::GroupBox, "Define Stuff", 7, 144, 128, 39},
    {1882, K::Button, "Cancel", 48, 157, 45, 16},
    {1883, K::GroupBox, "Add Holes", 7, 144, 128, 69},
    {33723, K::Label, "Inner Diameter:", 13, 158, 51, 8},
    {1884, K::Edit, "", 80, 156, 30, 12},
    {33725, K::Label, "mm", 115, 158, 13, 8},
    {33724, K::Label, "Outer Diameter:", 13, 173, 56, 8},
    {1885, K::Edit, "", 80, 171, 30, 12},
    {33726, K::Label, "mm", 115, 173, 13, 8},
    {1886, K::DefaultButton, "OK", 48, 189, 45, 16},
    {1893, K::GroupBox, "Add Hole Area", 7, 144, 128, 83},
    {1894, K::Label, "Inner Diameter:", 13, 158, 51, 8},
    {1900, K::Edit, "", 80, 156, 30, 12},
    {1897, K::Label, "mm", 115, 158, 13, 8},
    {1895, K::Label, "Outer Diameter:", 13, 173, 56, 8},
    {1901, K::Edit, "", 80, 171, 30, 12},
    {1898, K::Label, "mm", 115, 173, 13, 8},
    {1896, K::Label, "Distance:", 13, 188, 37, 8},
    {1902, K::Edit, "", 80, 186, 30, 12},
    {1899, K::Label, "mm", 115, 188, 13, 8},
    {130, K::DefaultButton, "OK", 13, 204, 45, 16},
    {1903, K::Button, "Cancel", 81, 204, 45, 16},
    {1887, K::GroupBox, "Add Retention Area", 7, 144, 128, 83},
    {33727, K::Label, "Diameter:", 13, 158, 51, 8},
    {1888, K::Edit, "", 80, 156, 30, 12},
    {33730, K::Label, "mm", 115, 158, 13, 8},
    {33728, K::Label, "Distance:", 13, 173, 56, 8},
    {1889, K::Edit, "", 80, 171, 30, 12},
    {33731, K::Label, "mm", 115, 173, 13, 8},
    {33729, K::Label, "Height:", 13, 188, 37, 8},
    {1890, K::Edit, "", 80, 186, 30, 12},
    {33732, K::Label, "mm", 115, 188, 13, 8},
    {1891, K::DefaultButton, "OK", 13, 204, 45, 16},
    {1892, K::Button, "Cancel", 81, 204, 45, 16},
    {1904, K::GroupBox, "Add Engraving", 7, 144, 128, 72},
    {33733, K::Label, "Label:", 13, 158, 23, 8},
    {1905, K::Edit, "", 48, 156, 78, 12},
    {33734, K::Label, "Engraved:", 13, 175, 33, 8},
    {1906, K::CheckBox, "", 48, 175, 8, 8},
    {1907, K::DefaultButton, "OK", 13, 191, 45, 16},
    {1908, K::Button, "Cancel", 81, 191, 45, 16},
    {33735, K::GroupBox, "Add Beading", 7, 144, 128, 100},
    {1909, K::Label, "Height:", 13, 158, 61, 8},
    {1931, K::Edit, "", 81, 156, 30, 12},
    {1912, K::Label, "mm", 115, 158, 14, 8},
    {1910, K::Label, "General Thickness:", 13, 173, 61, 8},
    {1932, K::Edit, "", 81, 171, 30, 12},
    {1913, K::Label, "mm", 115, 173, 14, 8},
    {1911, K::Label, "Local Thickness:", 13, 188, 61, 8},
    {1933, K::Edit, "", 81, 186, 30, 12},
    {1914, K::Label, "mm", 115, 188, 14, 8},
    {1915, K::RadioButton, "Inside", 13, 204, 35, 10},
    {1916, K::RadioButton, "Outside", 55, 204, 40, 10},
    {1917, K::RadioButton, "Both", 98, 204, 31, 10},
    {1918, K::DefaultButton, "OK", 13, 221, 45, 16},
    {1919, K::Button, "Cancel", 83, 221, 45, 16},
    {1837, K::Button, "Finalize Object", 21, 14, 100, 22},
    {1836, K::Button, "Export Object", 21, 39, 100, 22},
    {1996, K::Button, "Show Flaws", 21, 246, 100, 20},
    {1921, K::GroupBox, "Finalize Object", 7, 69, 128, 142},
    {1926, K::RadioButton, "Add Material", 21, 82, 56, 8},
    {1927, K::RadioButton, "Remove Material", 21, 96, 69, 8},
    {1928, K::RadioButton, "Smoothing", 21, 112, 49, 8},
    {1922, K::Label, "Radius:", 21, 131, 33, 8},
    {1929, K::Edit, "", 70, 128, 30, 12},
    {1924, K::Label, "mm", 107, 131, 12, 8},
    {1923, K::Label, "Depth:", 21, 146, 33, 8},
    {1930, K::Edit, "", 70, 144, 30, 12},
    {1925, K::Label, "mm", 107, 146, 12, 8},
    {1838, K::Button, "<--", 48, 162, 20, 20},
    {1839, K::Button, "-->", 76, 162, 20, 20},
    {1920, K::Button, "OK", 21, 188, 45, 16},
    {1665, K::Button, "Cancel", 76, 188, 45, 16},
};

}   // namespace

namespace kerbix_template {

// Hands out the rows in template order, including the separator with id 0, which has no state in
// CKerbixWizardControls. A caller that goes on to use the ids has to allow for that.
const std::vector<KerbixTemplateControl>& Controls() { return kControls; }

// The result points into the constant table, so it stays valid while the program runs and must not
// be freed. An id that is not in the template gives null.
const KerbixTemplateControl* Find(int id)
{
    // Without this test, 0 would match the separator in the first row, although 0 stands for no
    // control elsewhere, as in SetFocus.
    if (id == 0)
        return nullptr;
    // A linear search from the top that stops at the first match; 1664, for instance, is found in
    // the third row.
    const auto found = std::find_if(kControls.begin(), kControls.end(),
                                    [id](const KerbixTemplateControl& c) { return c.id == id; });
    return found == kControls.end() ? nullptr : &*found;
}

// Turns a control id into its position in SavedRectangleIds, or -1 if it is not listed. The
// position follows from the order of that list alone, so inserting or moving an id there changes
// the index of those behind it.
int SavedRectangleIndex(int id)
{
    const auto found = std::find(SavedRectangleIds.begin(), SavedRectangleIds.end(), id);
    // The distance from the start is the index, so the first listed id gives 0. Callers have to
    // test for -1 before they use the result as a subscript.
    return found == SavedRectangleIds.end() ? -1 : static_cast<int>(found - SavedRectangleIds.begin());
}

}   // namespace kerbix_template

// Runs the layout once with the units the object starts with, because that pass creates the state
// entries. Show and Move only look up existing entries and would do nothing without it.
CKerbixWizardControls::CKerbixWizardControls() { SetBaseUnits(m_nBaseX, m_nBaseY); }

// Lays out the whole template again for new base units. Rectangles set through Move are replaced
// by the template positions, so a caller has to repeat its own moves afterwards; shown flags and
// the focus are kept.
void CKerbixWizardControls::SetBaseUnits(int baseX, int baseY)
{
    // Zero or negative units would collapse or mirror the layout. Such a call changes nothing, and
    // the previous units and rectangles stay in force.
    if (baseX <= 0 || baseY <= 0)
        return;
    // Both units have to be stored before the loop, since ToPixels reads them from the members.
    m_nBaseX = baseX;
    m_nBaseY = baseY;
    for (const KerbixTemplateControl& control : kControls) {
        // The separator gets no state, so it cannot be shown, moved or focused by id and the
        // listener is not told about it here.
        if (control.id == 0)
            continue;
        // The subscript creates the entry on the first pass and finds it again on later ones,
        // which is how the shown flag survives a change of units.
        State& state = m_States[control.id];
        state.rect = ToPixels(control.x, control.y, control.cx, control.cy);
        // Reported for each control even if its rectangle came out the same. The call is made
        // inside the loop, so a listener that asks for a control further down the template still
        // gets its old rectangle.
        if (m_pListener)
            m_pListener->OnControlMoved(control.id, state.rect);
    }
}

// Converts a rectangle in dialog units: a horizontal unit is a quarter of the base width, a
// vertical one an eighth of the base height. With base units 6 and 13, the Next button at 80, 278
// with size 55 by 22 becomes left 120, top 452, right 203, bottom 488.
KerbixRect CKerbixWizardControls::ToPixels(int x, int y, int cx, int cy) const
{
    KerbixRect rect;
    rect.left = MulDiv(x, m_nBaseX, 4);
    rect.top = MulDiv(y, m_nBaseY, 8);
    // The far edge is converted as a whole instead of adding a rounded width. At base 6 the Back
    // button runs from 11 to 93; its width of 55 rounded alone gives 83 and would end at 94. This
    // way, edges that meet in dialog units also meet in pixels.
    rect.right = MulDiv(x + cx, m_nBaseX, 4);
    rect.bottom = MulDiv(y + cy, m_nBaseY, 8);
    return rect;
}

// Uses the same factor and rounding as the x coordinates in ToPixels, so a control ending at the
// template's width ends exactly at the client edge. The result changes with SetBaseUnits.
int CKerbixWizardControls::ClientWidth() const { return MulDiv(kerbix_template::Width, m_nBaseX, 4); }

int CKerbixWizardControls::ClientHeight() const { return MulDiv(kerbix_template::Height, m_nBaseY, 8); }

// Changes the shown flag and tells the listener only when it really changes, so showing a visible
// control again causes no call. Unknown ids, and 0 with them, are ignored.
void CKerbixWizardControls::Show(int id, bool show)
{
    const auto found = m_States.find(id);
    if (found == m_States.end() || found->second.shown == show)
        return;
    // Set before the listener is called, so that IsShown already gives the new answer from within
    // the callback.
    found->second.shown = show;
    if (m_pListener)
        m_pListener->OnControlShown(id, show);
}

bool CKerbixWizardControls::IsShown(int id) const
{
    // A lookup with find leaves the map as it is; the subscript would add an entry for an unknown
    // id, and Show and Move would then accept it.
    const auto found = m_States.find(id);
    return found != m_States.end() && found->second.shown;
}

// Takes pixels, not dialog units. The rectangle holds until the next Move or SetBaseUnits, and the
// shown flag is not affected, so a hidden control can be placed before it appears.
void CKerbixWizardControls::Move(int id, const KerbixRect& rect)
{
    const auto found = m_States.find(id);
    if (found == m_States.end())
        return;
    found->second.rect = rect;
    // Unlike Show, this reports the move without comparing, even when the rectangle is the one
    // already set.
    if (m_pListener)
        m_pListener->OnControlMoved(id, rect);
}

// Gives the current rectangle, including any Move, whether or not the control is shown. An unknown
// id gives a default rectangle, the same as GetTemplateRect does.
KerbixRect CKerbixWizardControls::GetRect(int id) const
{
    const auto found = m_States.find(id);
    return found == m_States.end() ? KerbixRect{} : found->second.rect;
}

// Computes the original place from the template and the current base units, so earlier moves have
// no influence. Passing the result to Move puts a control back, and offsets taken from it do not
// add up over repeated calls.
KerbixRect CKerbixWizardControls::GetTemplateRect(int id) const
{
    const KerbixTemplateControl* control = kerbix_template::Find(id);
    // Find refuses 0, so the separator's rectangle cannot be had this way; its row is reachable
    // through Controls only.
    return control ? ToPixels(control->x, control->y, control->cx, control->cy) : KerbixRect{};
}

void CKerbixWizardControls::SetFocus(int id)
{
    // Here 0 is a valid argument and means that no control has the focus. Any other id has to pass
    // Has, or the old focus stays and nobody is told.
    if (id != 0 && !Has(id))
        return;
    // The shown flag is not consulted, and hiding a control through Show does not move the focus
    // away; the caller has to do that itself.
    m_nFocus = id;
    // Called even if the same id had the focus before, so a listener must cope with repeated
    // reports.
    if (m_pListener)
        m_pListener->OnFocusChanged(id);
}

// Passes the request on and changes nothing in the model. Without a listener the request is
// dropped, not kept for one that is set later.
void CKerbixWizardControls::Redraw(int id)
{
    if (m_pListener && Has(id))
        m_pListener->OnControlRedraw(id);
}
