#pragma once
// The open list of the A* searches: a binary heap of node pointers, smallest
// f at the front, with exactly the layout of the standard heap algorithms
// under "a before b when b.f < a.f". A push sifts up while the parent's f is
// strictly greater; a pop walks the hole down to the child with the smaller f
// (the right one on equal f) and sifts the former last element up; a lowered
// key sifts up from its place. Ties decide paths on regular meshes, so every
// search keeps this order.
//
// Each node's heap position is kept by the owner (PositionOf returns a
// reference to it, -1 while the node is not in the list), so lowering a key
// costs O(log n) instead of a scan. The f of every entry is kept beside it,
// so that the walks compare without reading the nodes.

#include <cstdint>
#include <vector>

template <class Node, class PositionOf>
class CAStarOpenList {
public:
    explicit CAStarOpenList(PositionOf positionOf) : m_positionOf(positionOf) {}

    bool Empty() const { return m_heap.empty(); }
    void Clear()
    {
        m_heap.clear();
        m_keys.clear();
    }
    const std::vector<Node*>& Entries() const { return m_heap; }

    void Push(Node* node)
    {
        m_heap.push_back(node);
        m_keys.push_back(node->f);
        SiftUp(static_cast<int32_t>(m_heap.size()) - 1, node);
    }

    Node* Pop()
    {
        Node* top = m_heap.front();
        m_positionOf(top) = -1;
        Node* value = m_heap.back();
        m_heap.pop_back();
        m_keys.pop_back();
        const int32_t len = static_cast<int32_t>(m_heap.size());
        if (len == 0)
            return top;
        Node** heap = m_heap.data();
        float* keys = m_keys.data();
        int32_t hole = 0;
        int32_t child = 0;
        while (child < (len - 1) / 2) {
            child = 2 * (child + 1);
            if (keys[child] > keys[child - 1])
                --child;
            heap[hole] = heap[child];
            keys[hole] = keys[child];
            m_positionOf(heap[hole]) = hole;
            hole = child;
        }
        if ((len & 1) == 0 && child == (len - 2) / 2) {
            child = 2 * (child + 1);
            heap[hole] = heap[child - 1];
            keys[hole] = keys[child - 1];
            m_positionOf(heap[hole]) = hole;
            hole = child - 1;
        }
        SiftUp(hole, value);
        return top;
    }

    // After node->f was lowered: restores the order from its place (nothing
    // when it is not in the list).
    void KeyLowered(Node* node)
    {
        const int32_t position = m_positionOf(node);
        if (position >= 0)
            SiftUp(position, node);
    }

private:
    void SiftUp(int32_t position, Node* node)
    {
        Node** heap = m_heap.data();
        float* keys = m_keys.data();
        const float key = node->f;
        while (position > 0) {
            const int32_t parent = (position - 1) / 2;
            if (!(keys[parent] > key))
                break;
            heap[position] = heap[parent];
            keys[position] = keys[parent];
            m_positionOf(heap[position]) = position;
            position = parent;
        }
        heap[position] = node;
        keys[position] = key;
        m_positionOf(node) = position;
    }

    PositionOf m_positionOf;
    std::vector<Node*> m_heap;
    std::vector<float> m_keys;
};
