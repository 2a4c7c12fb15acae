#pragma once
// Bounds-checked reading of the application's material and implant tables
// for the tray wizard. The tables come from data packages that may be damaged
// or may have changed since an order was saved, so a table whose indices do
// not fit its own lists is treated as empty as a whole: the wizard then offers
// only the user-defined entries.
//
// Material table: entries 0 to m_nCount - 1 are the indications; an
// indication's m_First / m_Second give the run of its material entries; a
// material's m_First is the index of its eight values.
// Implant table: entries 0 to m_nCount - 1 are the systems; every entry's
// m_First / m_Second give the run of its children (systems -> types -> tray
// kinds -> lengths); a length's m_First is the index of its values
// (post diameter, library post height).

#include <cstdint>
#include <string>

#include "core/CORVAApp.h"

class KerbixMaterialLibrary {
public:
    static constexpr int ValueCount = 8;

    explicit KerbixMaterialLibrary(const LibraryTable& table);
    int IndicationCount() const { return m_bUsable ? m_Table.m_nCount : 0; }
    // The entry's name; empty outside the table.
    std::string Name(int entry) const;
    // The run of an indication's material entries; false outside the table.
    bool Materials(int indication, int& first, int& count) const;
    int MaterialCount(int indication) const;
    // The eight values of a material entry; null when it is no material.
    const float* Values(int material) const;

private:
    const LibraryTable& m_Table;
    bool m_bUsable = false;
};

class KerbixImplantLibrary {
public:
    explicit KerbixImplantLibrary(const LibraryTable& table);
    int SystemCount() const { return m_bUsable ? m_Table.m_nCount : 0; }
    bool Usable() const { return m_bUsable; }
    std::string Name(int entry) const;
    // The run of an entry's children; false outside the table.
    bool Children(int entry, int& first, int& count) const;
    // The values of a length entry; false when they are not in the table.
    bool LengthValues(int entry, float& postDiameter, float& postHeight) const;

private:
    bool CheckLevel(int first, int count, int depth) const;
    const LibraryTable& m_Table;
    bool m_bUsable = false;
};
