/*
 * Checks an index-linked table in full once, in the constructor, and afterwards answers lookups
 * from it only if that check passed. Both classes keep a reference to the caller's table and copy
 * only single names or numbers out of it, so the table has to outlive them and stay unchanged for
 * the check to keep its meaning. The material check is a loop over two levels, the implant check a
 * recursion over four. Lookups report a bad entry by an empty name, false or null.
 */
#include "tray/wizard/CKerbixWizardLibrary.h"

namespace {

// A run [first, first + count) inside a list of `size` entries.
bool RunFits(int64_t first, int64_t count, size_t size)
{
    // The sum is formed in 64 bits, so two large int indices cannot wrap round. A run of 5 from 10
    // fits a list of 15 but not of 14; an empty run may start right at the end.
    return first >= 0 && count >= 0 && first + count <= static_cast<int64_t>(size);
}

// The tree levels below the systems: types, tray kinds, lengths.
constexpr int kImplantLevels = 3;

}   // namespace

KerbixMaterialLibrary::KerbixMaterialLibrary(const LibraryTable& table) : m_Table(table)
{
    const int64_t n = table.m_nCount;
    const size_t labels = table.m_Labels.size();
    bool fits = n >= 0 && static_cast<size_t>(n) <= labels && static_cast<size_t>(n) <= table.m_First.size() &&
                static_cast<size_t>(n) <= table.m_Second.size();
    for (int64_t i = 0; fits && i < n; ++i) {
        const int64_t from = table.m_First[static_cast<size_t>(i)];
        const int64_t count = table.m_Second[static_cast<size_t>(i)];
        // Material entries have to lie behind the indications, so no entry can be both. An empty
        // run must meet this too.
        fits = from >= n && RunFits(from, count, labels) && RunFits(from, count, table.m_First.size());
        // With 24 values a material may start at 16 at the latest, since eight have to follow.
        for (int64_t m = from; fits && m < from + count; ++m)
            fits = RunFits(table.m_First[static_cast<size_t>(m)], ValueCount, table.m_Values.size());
    }
    m_bUsable = fits;
}

std::string KerbixMaterialLibrary::Name(int entry) const
{
    if (!m_bUsable || entry < 0 || static_cast<size_t>(entry) >= m_Table.m_Labels.size())
        return {};
    return m_Table.m_Labels[static_cast<size_t>(entry)];
}

bool KerbixMaterialLibrary::Materials(int indication, int& first, int& count) const
{
    // IndicationCount is 0 for an unusable table, so this one test also covers that case. The
    // outputs stay untouched on failure.
    if (indication < 0 || indication >= IndicationCount())
        return false;
    first = m_Table.m_First[static_cast<size_t>(indication)];
    count = m_Table.m_Second[static_cast<size_t>(indication)];
    return true;
}

int KerbixMaterialLibrary::MaterialCount(int indication) const
{
    int first = 0;
    int count = 0;
    return Materials(indication, first, count) ? count : 0;
}

const float* KerbixMaterialLibrary::Values(int material) const
{
    // Only entries that some indication names as its material are materials.
    for (int i = 0; i < IndicationCount(); ++i) {
        int first = 0;
        int count = 0;
        Materials(i, first, count);
        // The pointer leads into the table's own value list and is valid only as long as that list
        // is not changed.
        if (material >= first && material < first + count)
            return &m_Table.m_Values[static_cast<size_t>(m_Table.m_First[static_cast<size_t>(material)])];
    }
    return nullptr;
}

KerbixImplantLibrary::KerbixImplantLibrary(const LibraryTable& table) : m_Table(table)
{
    m_bUsable = table.m_nCount >= 0 && CheckLevel(0, table.m_nCount, 0);
}

// Depth 0 is the systems and depth 3 the lengths, whose m_First points to values instead of
// children. The fixed depth also ends the recursion when damaged indices lead back to an earlier
// entry.
bool KerbixImplantLibrary::CheckLevel(int first, int count, int depth) const
{
    const LibraryTable& t = m_Table;
    if (!RunFits(first, count, t.m_Labels.size()) || !RunFits(first, count, t.m_First.size()))
        return false;
    for (int e = first; e < first + count; ++e) {
        const int64_t at = t.m_First[static_cast<size_t>(e)];
        if (depth > kImplantLevels)
            return false;
        if (depth == kImplantLevels) {
            if (!RunFits(at, 2, t.m_Values.size()))
                return false;
            continue;
        }
        if (static_cast<size_t>(e) >= t.m_Second.size())
            return false;
        const int64_t children = t.m_Second[static_cast<size_t>(e)];
        if (!RunFits(at, children, t.m_Labels.size()) ||
            !CheckLevel(static_cast<int>(at), static_cast<int>(children), depth + 1))
            return false;
    }
    return true;
}

std::string KerbixImplantLibrary::Name(int entry) const
{
    if (!m_bUsable || entry < 0 || static_cast<size_t>(entry) >= m_Table.m_Labels.size())
        return {};
    return m_Table.m_Labels[static_cast<size_t>(entry)];
}

bool KerbixImplantLibrary::Children(int entry, int& first, int& count) const
{
    if (!m_bUsable || entry < 0 || static_cast<size_t>(entry) >= m_Table.m_First.size() ||
        static_cast<size_t>(entry) >= m_Table.m_Second.size())
        return false;
    const int f = m_Table.m_First[static_cast<size_t>(entry)];
    const int c = m_Table.m_Second[static_cast<size_t>(entry)];
    // CheckLevel visits only entries reachable from a system; any other entry has its run tested
    // here for the first time.
    if (!RunFits(f, c, m_Table.m_Labels.size()))
        return false;
    first = f;
    count = c;
    return true;
}

bool KerbixImplantLibrary::LengthValues(int entry, float& postDiameter, float& postHeight) const
{
    if (!m_bUsable || entry < 0 || static_cast<size_t>(entry) >= m_Table.m_First.size())
        return false;
    const int64_t at = m_Table.m_First[static_cast<size_t>(entry)];
    if (!RunFits(at, 2, m_Table.m_Values.size()))
        return false;
    postDiameter = m_Table.m_Values[static_cast<size_t>(at)];
    postHeight = m_Table.m_Values[static_cast<size_t>(at) + 1];
    return true;
}
