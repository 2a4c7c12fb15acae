#pragma once
// First-in first-out work queues of the matching library: grid cubes for the
// marching pass (CKP_FIFOQueue) and triangles for the orientation walk
// (CKP_TriQueue, in CKP_Triangulation.h). A queue owns its nodes, never the
// items; the destructor frees the nodes left.

class CKP_GridCube;

template <class T>
class CKP_PointerQueue {
public:
    CKP_PointerQueue() = default;
    virtual ~CKP_PointerQueue()
    {
        while (m_pHead) {
            Node* next = m_pHead->next;
            delete m_pHead;
            m_pHead = next;
        }
    }
    CKP_PointerQueue(const CKP_PointerQueue&) = delete;
    CKP_PointerQueue& operator=(const CKP_PointerQueue&) = delete;

    // Appends the item at the tail.
    void Push(T* item)
    {
        Node* node = new Node{item, nullptr};
        if (m_pHead)
            m_pTail->next = node;
        else
            m_pHead = node;
        m_pTail = node;
    }
    // Removes the head and returns its item; null on an empty queue.
    T* Pop()
    {
        if (!m_pHead)
            return nullptr;
        Node* head = m_pHead;
        T* item = head->item;
        m_pHead = head->next;
        delete head;
        return item;
    }

private:
    struct Node {
        T* item;
        Node* next;
    };
    Node* m_pHead = nullptr;
    // Keeps its old value when the queue runs empty: Push looks only at the
    // head.
    Node* m_pTail = nullptr;
};

class CKP_FIFOQueue : public CKP_PointerQueue<CKP_GridCube> {};
