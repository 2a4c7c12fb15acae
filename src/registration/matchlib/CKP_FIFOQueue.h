#pragma once
// First-in first-out work queue of grid cubes for the marching pass. The
// queue owns its nodes, never the cubes.

class CKP_GridCube;

class CKP_FIFOQueue {
public:
    CKP_FIFOQueue() = default;
    virtual ~CKP_FIFOQueue();
    CKP_FIFOQueue(const CKP_FIFOQueue&) = delete;
    CKP_FIFOQueue& operator=(const CKP_FIFOQueue&) = delete;

    // Appends the cube at the tail.
    void Push(CKP_GridCube* cube);
    // Removes the head and returns its cube; null on an empty queue.
    CKP_GridCube* Pop();

private:
    struct Node {
        CKP_GridCube* cube;
        Node* next;
    };
    Node* m_pHead = nullptr;
    // Keeps its old value when the queue runs empty: Push looks only at the
    // head.
    Node* m_pTail = nullptr;
};
