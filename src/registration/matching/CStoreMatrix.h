#pragma once
// The square matrices of a matching run: CStoreMatrix holds values,
// CStorePtrMatrix owned elements (null where there is none). Entry (row r,
// column c) lies at r × row length + c. The matchers size them once for the
// objects or parts of a run and refill them in every iteration.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <typename T>
class CStoreMatrix {
public:
    CStoreMatrix() = default;
    virtual ~CStoreMatrix() = default;

    // rowLength × rows entries, all T{} (negative sizes count as 0).
    void Resize(int32_t rowLength, int32_t rows)
    {
        m_nRowLength = rowLength > 0 ? rowLength : 0;
        m_nRows = rows > 0 ? rows : 0;
        m_vEntries.assign(static_cast<size_t>(m_nRowLength) * static_cast<size_t>(m_nRows), T{});
    }
    int32_t GetRowLength() const { return m_nRowLength; }
    int32_t GetRows() const { return m_nRows; }
    T& At(int32_t row, int32_t column) { return m_vEntries[Index(row, column)]; }
    const T& At(int32_t row, int32_t column) const { return m_vEntries[Index(row, column)]; }

private:
    size_t Index(int32_t row, int32_t column) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_nRowLength) + static_cast<size_t>(column);
    }

    std::vector<T> m_vEntries;
    int32_t m_nRowLength = 0;
    int32_t m_nRows = 0;
};

template <typename T>
class CStorePtrMatrix {
public:
    CStorePtrMatrix() = default;
    CStorePtrMatrix(const CStorePtrMatrix&) = delete;
    CStorePtrMatrix& operator=(const CStorePtrMatrix&) = delete;
    CStorePtrMatrix(CStorePtrMatrix&& other) noexcept { Swap(other); }
    CStorePtrMatrix& operator=(CStorePtrMatrix&& other) noexcept
    {
        if (this != &other) {
            DeleteElements();
            m_vEntries.clear();
            m_nRowLength = m_nRows = 0;
            Swap(other);
        }
        return *this;
    }
    virtual ~CStorePtrMatrix() { DeleteElements(); }

    // Deletes every element and makes the matrix rowLength × rows nulls.
    void Resize(int32_t rowLength, int32_t rows)
    {
        DeleteElements();
        m_nRowLength = rowLength > 0 ? rowLength : 0;
        m_nRows = rows > 0 ? rows : 0;
        m_vEntries.assign(static_cast<size_t>(m_nRowLength) * static_cast<size_t>(m_nRows), nullptr);
    }
    // Deletes every element; the size stays.
    void DeleteElements()
    {
        for (T*& e : m_vEntries) {
            delete e;
            e = nullptr;
        }
    }
    int32_t GetRowLength() const { return m_nRowLength; }
    int32_t GetRows() const { return m_nRows; }
    // The element, or null.
    T* Get(int32_t row, int32_t column) const { return m_vEntries[Index(row, column)]; }
    // Takes ownership of `element` (may be null), deleting the one it replaces.
    void Set(int32_t row, int32_t column, T* element)
    {
        T*& e = m_vEntries[Index(row, column)];
        if (e != element)
            delete e;
        e = element;
    }

private:
    size_t Index(int32_t row, int32_t column) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_nRowLength) + static_cast<size_t>(column);
    }
    void Swap(CStorePtrMatrix& other) noexcept
    {
        m_vEntries.swap(other.m_vEntries);
        std::swap(m_nRowLength, other.m_nRowLength);
        std::swap(m_nRows, other.m_nRows);
    }

    std::vector<T*> m_vEntries;
    int32_t m_nRowLength = 0;
    int32_t m_nRows = 0;
};
