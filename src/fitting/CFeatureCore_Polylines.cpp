// Singly linked polyline lists: every curve the kernel is given or finds.
// Polylines and nodes are addressed by 1-based numbers and reached by walking
// from the front; a number outside the list names nothing.

#include <new>

#include "fitting/CFeatureCore.h"

namespace {

// Takes n - 1 steps from the front, so 3 on a list of two lines runs off the end and gives null.
// The const_cast lets const and mutable callers share one walk; const callers below keep the
// result const.
FeaturePolyline* PolylineAt(const FeaturePolyline* head, int n)
{
    if (n < 1)
        return nullptr;
    auto* p = const_cast<FeaturePolyline*>(head);
    for (int i = 1; p && i < n; ++i)
        p = p->next;
    return p;
}

// Accepts the null that PolylineAt may return, so the two calls can be nested. The count test
// turns away a too large m without walking.
FeaturePolylineNode* NodeAt(const FeaturePolyline* line, int m)
{
    if (!line || m < 1 || static_cast<std::uint32_t>(m) > line->count)
        return nullptr;
    FeaturePolylineNode* node = line->first;
    for (int i = 1; node && i < m; ++i)
        node = node->next;
    return node;
}

// A new node holds the twelve doubles given, its corrected position a copy
// of its position.
FeaturePolylineNode* NewNode(const double rec[12])
{
    auto* node = new (std::nothrow) FeaturePolylineNode;
    if (!node)
        return nullptr;
    for (int k = 0; k < 12; ++k)
        node->rec[k] = rec[k];
    // Slots 9 to 11 are overwritten here, so whatever the caller passed in them is lost.
    // SetPolylinePoint differs: it stores all twelve values as given.
    for (int k = 0; k < 3; ++k)
        node->rec[9 + k] = rec[k];
    node->next = nullptr;
    return node;
}

}   // namespace

int CFeatureCore::GetPolylineCount(const FeaturePolyline* head)
{
    int n = 0;
    for (const FeaturePolyline* p = head; p; p = p->next)
        ++n;
    return n;
}

int CFeatureCore::AddPolyline(FeaturePolyline** head)
{
    if (!head)
        return 0;
    auto* line = new (std::nothrow) FeaturePolyline{0, 0, nullptr, nullptr};
    if (!line)
        return 0;
    int n = 1;
    // link holds the address of the pointer to change, which is head itself for an empty list, so
    // the first line needs no special case.
    FeaturePolyline** link = head;
    while (*link) {
        link = &(*link)->next;
        ++n;
    }
    *link = line;
    return n;
}

// Returns n, or 0 when there is no such line. Lines behind the removed one move down by one, so
// numbers a caller still holds for them go stale.
int CFeatureCore::RemovePolyline(FeaturePolyline** head, int n)
{
    if (!head || n < 1)
        return 0;
    FeaturePolyline** link = head;
    for (int i = 1; *link && i < n; ++i)
        link = &(*link)->next;
    FeaturePolyline* line = *link;
    if (!line)
        return 0;
    while (line->first) {
        FeaturePolylineNode* node = line->first;
        line->first = node->next;
        delete node;
        if (line->count > 0)
            --line->count;
    }
    *link = line->next;
    delete line;
    return n;
}

int CFeatureCore::ClearPolylineList(FeaturePolyline** head)
{
    if (!head)
        return 0;
    const int k = GetPolylineCount(*head);
    // Runs from last to first because a removal renumbers the lines behind it. Counting up in a
    // list of three would remove the first and the third and leave the second.
    for (int n = k; n >= 1; --n)
        RemovePolyline(head, n);
    *head = nullptr;
    return k;
}

// A result of -1 means there is no such line; 0 is an existing line without nodes.
int CFeatureCore::GetPolylinePointCount(const FeaturePolyline* head, int n)
{
    const FeaturePolyline* line = PolylineAt(head, n);
    return line ? static_cast<int>(line->count) : -1;
}

// Returns m on success and 0 when n or m names nothing; out is then left untouched.
int CFeatureCore::GetPolylinePoint(const FeaturePolyline* head, int n, int m, double out[12])
{
    const FeaturePolylineNode* node = NodeAt(PolylineAt(head, n), m);
    if (!node)
        return 0;
    for (int k = 0; k < 12; ++k)
        out[k] = node->rec[k];
    return m;
}

int CFeatureCore::SetPolylinePoint(FeaturePolyline* head, int n, int m, const double rec[12])
{
    FeaturePolylineNode* node = NodeAt(PolylineAt(head, n), m);
    if (!node)
        return 0;
    for (int k = 0; k < 12; ++k)
        node->rec[k] = rec[k];
    return m;
}

// Returns -1 without such a line, 0 when memory runs out, otherwise the new count, which is also
// the number of the new node.
int CFeatureCore::AppendPolylinePoint(FeaturePolyline* head, int n, const double rec[12])
{
    FeaturePolyline* line = PolylineAt(head, n);
    if (!line)
        return -1;
    FeaturePolylineNode* node = NewNode(rec);
    if (!node)
        return 0;
    FeaturePolylineNode** link = &line->first;
    while (*link)
        link = &(*link)->next;
    *link = node;
    return static_cast<int>(++line->count);
}

// The new node becomes number 1 and the older nodes move up by one. The result on success is the
// new count, not the new node's number.
int CFeatureCore::PrependPolylinePoint(FeaturePolyline* head, int n, const double rec[12])
{
    FeaturePolyline* line = PolylineAt(head, n);
    if (!line)
        return -1;
    FeaturePolylineNode* node = NewNode(rec);
    if (!node)
        return 0;
    node->next = line->first;
    line->first = node;
    return static_cast<int>(++line->count);
}

void CFeatureCore::RemovePolylinePoint(FeaturePolyline* head, int n, int m)
{
    FeaturePolyline* line = PolylineAt(head, n);
    if (!line || m < 1 || static_cast<std::uint32_t>(m) > line->count)
        return;
    FeaturePolylineNode** link = &line->first;
    for (int i = 1; *link && i < m; ++i)
        link = &(*link)->next;
    FeaturePolylineNode* node = *link;
    if (!node)
        return;
    *link = node->next;
    delete node;
    --line->count;
}

int CFeatureCore::GetPolylineFiltered(const FeaturePolyline* head, int n)
{
    const FeaturePolyline* line = PolylineAt(head, n);
    // A line that does not exist reports as filtered.
    return line ? line->filtered : 1;
}

void CFeatureCore::SetPolylineFiltered(FeaturePolyline* head, int n)
{
    if (FeaturePolyline* line = PolylineAt(head, n))
        line->filtered = 1;
}

void CFeatureCore::ClearPolylineFiltered(FeaturePolyline* head, int n)
{
    if (FeaturePolyline* line = PolylineAt(head, n))
        line->filtered = 0;
}

int CFeatureCore::GetLastPolyline(FeaturePolyline* head, FeaturePolyline*& last)
{
    int n = 0;
    last = nullptr;
    for (FeaturePolyline* p = head; p; p = p->next) {
        last = p;
        ++n;
    }
    return n;
}

// Clamps where PolylineAt gives null: on three lines, 7 yields the third and 0 the first. Only an
// empty list yields null.
FeaturePolyline* CFeatureCore::GetPolylineAt(FeaturePolyline* head, int n)
{
    FeaturePolyline* p = head;
    for (int i = 1; p && p->next && i < n; ++i)
        p = p->next;
    return p;
}

int CFeatureCore::GetLastPolylineNode(FeaturePolyline* head, int n, FeaturePolylineNode*& last)
{
    last = nullptr;
    FeaturePolyline* line = PolylineAt(head, n);
    if (!line)
        return -1;
    int count = 0;
    for (FeaturePolylineNode* node = line->first; node; node = node->next) {
        last = node;
        ++count;
    }
    return count;
}

int CFeatureCore::GetPolylineNodeAt(FeaturePolyline* head, int n, int m, FeaturePolylineNode*& node)
{
    node = nullptr;
    FeaturePolyline* line = PolylineAt(head, n);
    if (!line)
        return -1;
    FeaturePolylineNode* p = line->first;
    int i = 1;
    for (; p && p->next && i < m; ++i)
        p = p->next;
    node = p;
    return p ? i : 0;
}
