/*
 * A singly linked list of cube pointers, appended at the tail and emptied from the head; the head
 * alone tells whether the queue is empty, and cubes are never deleted.
 */
#include "registration/matchlib/CKP_FIFOQueue.h"

CKP_FIFOQueue::~CKP_FIFOQueue()
{
    while (m_pHead) {
        Node* next = m_pHead->next;
        delete m_pHead;
        m_pHead = next;
    }
}

void CKP_FIFOQueue::Push(CKP_GridCube* cube)
{
    Node* node = new Node{cube, nullptr};
    if (m_pHead)
        m_pTail->next = node;
    else
        m_pHead = node;
    m_pTail = node;
}

CKP_GridCube* CKP_FIFOQueue::Pop()
{
    if (!m_pHead)
        return nullptr;
    Node* head = m_pHead;
    CKP_GridCube* cube = head->cube;
    m_pHead = head->next;
    delete head;
    return cube;
}
