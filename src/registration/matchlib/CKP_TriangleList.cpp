/*
 * Derives the triangle templates for all corner masks of a cube from a small table of base cases.
 * For each mask, Build looks for a base case with the same number of set corners, lets
 * FindRotation search the quarter turns that carry one mask onto the other, and applies those
 * turns to the case's triangles. Masks with more than four set corners go through their complement
 * and get inverted triangles. The search needs the working buffers that Build allocates, and the
 * lists own their triangles until Release.
 */
#include "registration/matchlib/CKP_TriangleList.h"

#include <algorithm>

namespace {

// One template corner or triangle in unit-cube coordinates (0, 0.5 or 1).
struct Corner {
    float x, y, z;
};
struct Template {
    Corner p1, p2, p3;
};

// Exactly one coordinate of each template corner is H: the axis along which its cube edge runs.
constexpr float H = 0.5f;

// No base mask has more than four bits, because Build handles fuller masks through the complement.
// Turns cannot mirror a cube, so mirror images such as 113 and 178 (x replaced by 1 - x) need a
// case each.
struct BaseCase {
    int mask;
    int count;
    Template triangles[4];
};

// The 15 base configurations: corner mask and template triangles, each wound
// so that its normal points from the negative corners to the others.
constexpr BaseCase kBaseCases[CKP_TriangleList::kNumBaseCases] = {
    {0, 0, {}},
    {1, 1, {{{0, H, 0}, {0, 0, H}, {H, 0, 0}}}},
    {3, 2, {{{0, 0, H}, {1, H, 0}, {0, H, 0}}, {{0, 0, H}, {1, 0, H}, {1, H, 0}}}},
    {5, 2, {{{0, H, 0}, {0, 0, H}, {H, 0, 0}}, {{H, 1, 0}, {1, H, 0}, {1, 1, H}}}},
    {65, 2, {{{0, H, 0}, {0, 0, H}, {H, 0, 0}}, {{H, 1, 1}, {1, 1, H}, {1, H, 1}}}},
    {50, 3, {{{0, H, 1}, {1, H, 1}, {1, H, 0}}, {{0, 0, H}, {0, H, 1}, {1, H, 0}}, {{0, 0, H}, {1, H, 0}, {H, 0, 0}}}},
    {67, 3, {{{0, 0, H}, {1, H, 0}, {0, H, 0}}, {{0, 0, H}, {1, 0, H}, {1, H, 0}}, {{H, 1, 1}, {1, 1, H}, {1, H, 1}}}},
    {74, 3, {{{0, 1, H}, {0, H, 0}, {H, 1, 0}}, {{1, H, 0}, {H, 0, 0}, {1, 0, H}}, {{H, 1, 1}, {1, 1, H}, {1, H, 1}}}},
    {51, 2, {{{0, H, 0}, {0, H, 1}, {1, H, 1}}, {{0, H, 0}, {1, H, 1}, {1, H, 0}}}},
    {177,
     4,
     {{{0, 1, H}, {H, 1, 1}, {0, H, 0}},
      {{0, H, 0}, {H, 1, 1}, {H, 0, 0}},
      {{H, 0, 0}, {H, 1, 1}, {1, H, 1}},
      {{H, 0, 0}, {1, H, 1}, {1, 0, H}}}},
    {105,
     4,
     {{{0, 1, H}, {0, 0, H}, {H, 1, 0}},
      {{H, 1, 0}, {0, 0, H}, {H, 0, 0}},
      {{H, 1, 1}, {1, 1, H}, {H, 0, 1}},
      {{H, 0, 1}, {1, 1, H}, {1, 0, H}}}},
    {113,
     4,
     {{{H, 1, 1}, {1, 1, H}, {0, H, 1}},
      {{1, 1, H}, {H, 0, 0}, {0, H, 1}},
      {{H, 0, 0}, {0, H, 0}, {0, H, 1}},
      {{1, 1, H}, {1, 0, H}, {H, 0, 0}}}},
    {58,
     4,
     {{{0, H, 1}, {1, H, 1}, {1, H, 0}},
      {{0, 0, H}, {0, H, 1}, {1, H, 0}},
      {{0, 0, H}, {1, H, 0}, {H, 0, 0}},
      {{0, 1, H}, {0, H, 0}, {H, 1, 0}}}},
    {165,
     4,
     {{{0, H, 0}, {0, 0, H}, {H, 0, 0}},
      {{H, 1, 0}, {1, H, 0}, {1, 1, H}},
      {{0, 1, H}, {H, 1, 1}, {0, H, 1}},
      {{1, H, 1}, {1, 0, H}, {H, 0, 1}}}},
    {178,
     4,
     {{{H, 1, 1}, {1, H, 1}, {0, 1, H}},
      {{0, 1, H}, {1, H, 1}, {H, 0, 0}},
      {{0, 1, H}, {H, 0, 0}, {0, 0, H}},
      {{1, H, 0}, {H, 0, 0}, {1, H, 1}}}},
};

// Where each corner goes under the quarter turns (corner k maps to entry k).
constexpr int kCornersTurnX[8] = {3, 2, 6, 7, 0, 1, 5, 4};
// As positions this is (x, y, z) to (1 - z, y, x): corner 0 goes to corner 1 and corner 4 to
// corner 0.
constexpr int kCornersTurnY[8] = {1, 5, 6, 2, 0, 4, 7, 3};
// As positions this is (x, y, z) to (1 - y, x, z), so corners 0 to 3 and 4 to 7 each cycle within
// their own z level.
constexpr int kCornersTurnZ[8] = {1, 2, 3, 0, 5, 6, 7, 4};

// Moves each set bit to its corner's new place. Under the X table, mask 3 (corners 0 and 1)
// becomes corners 3 and 2, which is mask 12.
int MapMask(int mask, const int (&to)[8])
{
    int result = 0;
    for (int k = 0; k < 8; ++k)
        if (mask & (1 << k))
            result |= 1 << to[k];
    return result;
}

// Must turn positions exactly as the corner tables turn masks; otherwise a sequence found on masks
// would put the triangles at the wrong corners.
void Turn(CKP_BaseTriangle& t, int turn)
{
    if (turn == CKP_TriangleList::kTurnX)
        t.RotateX();
    else if (turn == CKP_TriangleList::kTurnY)
        t.RotateY();
    else
        t.RotateZ();
}

}   // namespace

CKP_TriangleList::CKP_TriangleList() = default;

CKP_TriangleList::~CKP_TriangleList() { Release(); }

// An invalid case gives -1 because 0 is the genuine mask of case 0.
int CKP_TriangleList::BaseMask(int baseCase)
{
    return baseCase >= 0 && baseCase < kNumBaseCases ? kBaseCases[baseCase].mask : -1;
}

int CKP_TriangleList::NumBaseTriangles(int baseCase)
{
    return baseCase >= 0 && baseCase < kNumBaseCases ? kBaseCases[baseCase].count : 0;
}

// Pointers beyond the case's triangle count are not dereferenced, so their triangles stay
// untouched.
int CKP_TriangleList::MakeBaseCase(int baseCase, CKP_BaseTriangle* t0, CKP_BaseTriangle* t1, CKP_BaseTriangle* t2,
                                   CKP_BaseTriangle* t3)
{
    if (baseCase < 0 || baseCase >= kNumBaseCases)
        return -1;
    CKP_BaseTriangle* out[4] = {t0, t1, t2, t3};
    const BaseCase& b = kBaseCases[baseCase];
    for (int n = 0; n < b.count; ++n) {
        const Template& t = b.triangles[n];
        out[n]->SetVertex1(t.p1.x, t.p1.y, t.p1.z);
        out[n]->SetVertex2(t.p2.x, t.p2.y, t.p2.z);
        out[n]->SetVertex3(t.p3.x, t.p3.y, t.p3.z);
        out[n]->SetNormal(0.0f, 0.0f, 0.0f);
        out[n]->CalcNormal();
    }
    return 0;
}

int CKP_TriangleList::RotateMaskX(int mask) const { return MapMask(mask, kCornersTurnX); }

int CKP_TriangleList::RotateMaskY(int mask) const { return MapMask(mask, kCornersTurnY); }

int CKP_TriangleList::RotateMaskZ(int mask) const { return MapMask(mask, kCornersTurnZ); }

int CKP_TriangleList::CountBits(int mask) const
{
    int n = 0;
    for (int k = 0; k < 8; ++k)
        n += (mask >> k) & 1;
    return n;
}

// Example: from base 1 to target 2, turn X gives mask 8 in row 0 and turn Y gives mask 2 in row 1,
// so the result is row 1 with length 1. Masks reached twice are not pruned; the levels hold 3, 9,
// 27 and 81 nodes, which fits the buffers.
int CKP_TriangleList::FindRotation(int& length, int targetMask, int baseMask)
{
    length = 0;
    // No buffer is written in this case, so GetSequence(0) would show old content; the caller must
    // copy zero turns, as Build does through the length.
    if (targetMask == baseMask)
        return 0;
    // Breadth-first: the nodes of length L are the children of the nodes of
    // length L - 1 in their order, each giving X, Y, Z; so within one length
    // the sequences come in lexicographic order.
    int previous = 1;
    int nodes = 1;
    m_pMasks[1][0] = baseMask;
    for (int len = 1; len <= kMaxTurns; ++len) {
        const int current = 1 - previous;
        int row = 0;
        for (int parent = 0; parent < nodes; ++parent) {
            const int parentMask = m_pMasks[previous][parent];
            for (int turn = kTurnX; turn <= kTurnZ; ++turn, ++row) {
                int* sequence = m_pSequences[current] + kMaxTurns * row;
                // The child inherits its parent's turns and appends its own. Read as base-3 digits
                // the sequence equals the row: row 5 at length 2 is Y, then Z.
                std::copy_n(m_pSequences[previous] + kMaxTurns * parent, len - 1, sequence);
                sequence[len - 1] = turn;
                const int mask = turn == kTurnX   ? RotateMaskX(parentMask)
                                 : turn == kTurnY ? RotateMaskY(parentMask)
                                                  : RotateMaskZ(parentMask);
                m_pMasks[current][row] = mask;
            }
        }
        m_nLastBuffer = current;
        for (int r = 0; r < row; ++r) {
            if (m_pMasks[current][r] == targetMask) {
                length = len;
                return r;
            }
        }
        nodes = row;
        // The buffers swap roles, so the level just written becomes the parents and the older one
        // is overwritten.
        previous = current;
    }
    return -1;
}

// The pointer leads into a working buffer that the next search may overwrite, so copy the turns
// out first. Only as many entries as the reported length are meaningful.
const int* CKP_TriangleList::GetSequence(int row) const { return m_pSequences[m_nLastBuffer] + kMaxTurns * row; }

// Can be called again, since it releases the earlier lists first. The working buffers stay
// allocated afterwards, so FindRotation remains usable until Release.
void CKP_TriangleList::Build()
{
    Release();
    for (int b = 0; b < 2; ++b) {
        m_pSequences[b] = new int[kSearchRows * kMaxTurns]();
        m_pMasks[b] = new int[kSearchRows]();
    }
    m_vLists.assign(256, {});
    for (int i = 0; i < 256; ++i) {
        const int k = CountBits(i);
        // Mask 254 has seven set corners and becomes 1, which is base case 1 without any turn; its
        // single triangle is then inverted. Mask 255 becomes 0 and gets an empty list.
        const int a = k > 4 ? (i ^ 255) : i;
        for (int c = 0; c < kNumBaseCases; ++c) {
            // Turns keep the number of set corners, so a case with another count can be skipped
            // without searching. Equal counts are not enough: for mask 5 the search from mask 3
            // fails, as neighbouring corners cannot become diagonal ones.
            if (CountBits(kBaseCases[c].mask) != CountBits(a))
                continue;
            int length = 0;
            const int row = FindRotation(length, a, kBaseCases[c].mask);
            if (row < 0)
                continue;
            int turns[kMaxTurns] = {0, 0, 0, 0};
            std::copy_n(GetSequence(row), length, turns);
            // MakeBaseCase takes four targets, so four are created and the surplus is deleted; the
            // others pass into the ownership of the list.
            CKP_BaseTriangle* made[4] = {new CKP_BaseTriangle, new CKP_BaseTriangle, new CKP_BaseTriangle,
                                         new CKP_BaseTriangle};
            MakeBaseCase(c, made[0], made[1], made[2], made[3]);
            const int count = kBaseCases[c].count;
            for (int n = count; n < 4; ++n)
                delete made[n];
            for (int n = 0; n < count; ++n) {
                for (int s = 0; s < length; ++s)
                    Turn(*made[n], turns[s]);
                // The complement swaps negative and non-negative corners, so the triangles have to
                // face the other way.
                if (k > 4)
                    made[n]->Invert();
                m_vLists[static_cast<size_t>(i)].push_back(made[n]);
            }
            // The first fitting case settles the mask; going on could append a second set of
            // triangles.
            break;
        }
    }
}

void CKP_TriangleList::FreeWorkingStorage()
{
    for (int b = 0; b < 2; ++b) {
        delete[] m_pSequences[b];
        delete[] m_pMasks[b];
        m_pSequences[b] = nullptr;
        m_pMasks[b] = nullptr;
    }
}

// Emptying the lists also makes GetNumTriangles return 0 for every index until the next Build.
void CKP_TriangleList::Release()
{
    for (std::vector<CKP_BaseTriangle*>& list : m_vLists)
        for (CKP_BaseTriangle* t : list)
            delete t;
    m_vLists.clear();
    m_vLists.shrink_to_fit();
    FreeWorkingStorage();
}

// The AND wraps any index into 0 to 255: 256 reads list 0 and -1 reads list 255.
int CKP_TriangleList::GetNumTriangles(int index) const
{
    const size_t i = static_cast<size_t>(index & 255);
    return i < m_vLists.size() ? static_cast<int>(m_vLists[i].size()) : 0;
}

// Requires a finished Build and k from 0 to below GetNumTriangles(index), as neither is checked.
// The caller gets a copy, so changing it leaves the table intact.
void CKP_TriangleList::GetTriangle(CKP_BaseTriangle& out, int index, int k) const
{
    const CKP_BaseTriangle& t = *m_vLists[static_cast<size_t>(index & 255)][static_cast<size_t>(k)];
    out.SetNormal(t.nx, t.ny, t.nz);
    out.SetVertex1(t.x1, t.y1, t.z1);
    out.SetVertex2(t.x2, t.y2, t.z2);
    out.SetVertex3(t.x3, t.y3, t.z3);
}
