#pragma once
// Min-priority queue of the greedy mesh algorithms (ear cutting, edge-collapse
// decimation, refinement, normal rectification): a 1-based binary min-heap of
// {element pointer, double key} entries whose elements carry their own entry
// index, so that an element is removed or re-keyed in O(log n) without a
// search.
//
// The queue never owns its elements; they must stay at their addresses while
// queued. Each element type has one 32-bit heap-index field that the queue
// owns while the element is queued: the element's entry index (1 or above),
// -1 once removed. Callers set it to a negative value before first use.
// CORVAHeapIndex<T> names that field: by default the member `heapIndex`;
// points (CORVAPt) and triangles (CORVAMeshTri) use their tag.
//
// Entry 0 is a sentinel of key -1.0 that ends every upward move without a
// bounds test, so keys must be >= -1.0. Equal keys never move past each
// other on the way up: of two equal keys the older entry stays nearer the
// root. Not safe for concurrent use.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/CORVAPt.h"
#include "objects/CORVAMeshTri.h"

template <class T>
struct CORVAHeapIndex {
    static int32_t& Get(T& element) { return element.heapIndex; }
};

template <>
struct CORVAHeapIndex<CORVAPt> {
    static int32_t& Get(CORVAPt& point) { return point.tag; }
};

template <>
struct CORVAHeapIndex<CORVAMeshTri> {
    static int32_t& Get(CORVAMeshTri& triangle) { return triangle.tag; }
};

template <class T, class Index = CORVAHeapIndex<T>>
class CORVAPriorityQueue {
public:
    // Key of the sentinel and the smallest key a caller may insert.
    static constexpr double SentinelKey = -1.0;

    struct Entry {
        T* element;
        double key;
    };

    CORVAPriorityQueue() { m_vEntries.push_back(Entry{&m_DefaultElement, SentinelKey}); }
    virtual ~CORVAPriorityQueue() {}
    // The sentinel points at this queue's own default element.
    CORVAPriorityQueue(const CORVAPriorityQueue&) = delete;
    CORVAPriorityQueue& operator=(const CORVAPriorityQueue&) = delete;

    // Appends e with key k and moves it up; e must not be queued. A key below
    // the sentinel's (or NaN) is taken as -1.0: it would otherwise run the
    // upward move past the root.
    void Insert(T* element, double key)
    {
        if (!(key >= SentinelKey))
            key = SentinelKey;
        size_t n = m_vEntries.size();
        m_vEntries.push_back(Entry{element, key});
        Entry* entries = m_vEntries.data();
        while (key < entries[n / 2].key) {
            entries[n] = entries[n / 2];
            Index::Get(*entries[n].element) = static_cast<int32_t>(n);
            n /= 2;
        }
        entries[n] = Entry{element, key};
        Index::Get(*element) = static_cast<int32_t>(n);
    }

    // Takes e out of the queue and sets its heap index to -1; nothing for an
    // element whose heap index is negative (not queued, or removed before).
    void Remove(T* element)
    {
        int32_t& index = Index::Get(*element);
        if (index < 0)
            return;
        size_t h = static_cast<size_t>(index);
        index = -1;
        const size_t last = m_vEntries.size() - 1;
        if (h == last) {
            m_vEntries.pop_back();
            return;
        }
        // The hole goes down to a leaf along the smaller children (the left
        // one on equal keys), then the former last entry fills it and rises.
        Entry* entries = m_vEntries.data();
        while (2 * h <= last) {
            size_t c = 2 * h;
            // The grandchildren are read next: fetching them now overlaps
            // the walk's cache misses, which dominate deep in a large heap.
            if (4 * h <= last)
                __builtin_prefetch(entries + 4 * h);
            if (c + 1 <= last && entries[c].key > entries[c + 1].key)
                ++c;
            entries[h] = entries[c];
            Index::Get(*entries[h].element) = static_cast<int32_t>(h);
            h = c;
        }
        const Entry moved = entries[last];
        m_vEntries.pop_back();
        if (h == last)
            return;
        entries = m_vEntries.data();
        while (moved.key < entries[h / 2].key) {
            entries[h] = entries[h / 2];
            Index::Get(*entries[h].element) = static_cast<int32_t>(h);
            h /= 2;
        }
        entries[h] = moved;
        Index::Get(*moved.element) = static_cast<int32_t>(h);
    }

    // Remove followed by Insert with the new key.
    void ChangeKey(T* element, double key)
    {
        Remove(element);
        Insert(element, key);
    }

    // Entries including the sentinel: 1 for an empty queue.
    size_t GetSize() const { return m_vEntries.size(); }
    // Queued elements.
    size_t GetCount() const { return m_vEntries.size() - 1; }
    bool IsEmpty() const { return m_vEntries.size() <= 1; }

    // Entry 1; on an empty queue these read the sentinel, which callers must
    // not use (test IsEmpty first).
    T* GetMinimum() const { return m_vEntries[IsEmpty() ? 0 : 1].element; }
    double GetMinimumKey() const { return m_vEntries[IsEmpty() ? 0 : 1].key; }

    // The minimum, taken out of the queue; null on an empty queue.
    T* Pop()
    {
        if (IsEmpty())
            return nullptr;
        T* element = m_vEntries[1].element;
        Remove(element);
        return element;
    }

    // Removes every entry but the sentinel; the elements' heap indices keep
    // their last values, so callers reset them before queueing them again.
    void Clear() { m_vEntries.resize(1); }

    void Reserve(size_t elements) { m_vEntries.reserve(elements + 1); }

    // Entry i (0 = sentinel), for inspection.
    const Entry& GetEntry(size_t i) const { return m_vEntries[i]; }

private:
    std::vector<Entry> m_vEntries;
    T m_DefaultElement{};
};
