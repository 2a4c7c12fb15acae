#pragma once
// Little-endian fields of the order files, written into and read from byte
// vectors. The cursor never reads past its end: every read says whether the
// bytes were there, and counts are checked against the bytes left before
// anything is allocated for them.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orvena::document {

inline void PutInt32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(u >> shift));
}

inline void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint32_t u = 0;
    std::memcpy(&u, &v, 4);
    PutInt32(out, static_cast<int32_t>(u));
}

inline void PutBytes(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Writes into a buffer sized beforehand (the host is little-endian, as the files are).
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* p) : m_p(p) {}
    void Int32(int32_t v) { Raw(&v, 4); }
    void UInt32(uint32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
    void Byte(uint8_t v) { *m_p++ = v; }
    void Text(const std::string& s) { Raw(s.data(), s.size()); }
    void Raw(const void* data, size_t n)
    {
        if (n)
            std::memcpy(m_p, data, n);
        m_p += n;
    }
    uint8_t* Position() const { return m_p; }

private:
    uint8_t* m_p;
};

class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size, size_t pos = 0) : m_data(data), m_size(size), m_pos(pos) {}
    explicit ByteCursor(const std::vector<uint8_t>& bytes, size_t pos = 0) : ByteCursor(bytes.data(), bytes.size(), pos)
    {
    }

    size_t Left() const { return m_pos <= m_size ? m_size - m_pos : 0; }
    size_t Position() const { return m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }
    // True when `count` records of `bytesEach` bytes are there.
    bool Has(uint64_t count, uint64_t bytesEach) const { return bytesEach == 0 || count <= Left() / bytesEach; }

    bool Int32(int32_t& v) { return Raw(&v, 4); }
    bool UInt32(uint32_t& v) { return Raw(&v, 4); }
    bool Float(float& v) { return Raw(&v, 4); }
    bool Byte(uint8_t& v) { return Raw(&v, 1); }
    // A text of `length` bytes; false for a negative length or one past the end.
    bool Text(int32_t length, std::string& text)
    {
        if (length < 0 || static_cast<uint64_t>(length) > Left())
            return false;
        text.assign(reinterpret_cast<const char*>(m_data + m_pos), static_cast<size_t>(length));
        m_pos += static_cast<size_t>(length);
        return true;
    }
    bool Skip(uint64_t n)
    {
        if (n > Left())
            return false;
        m_pos += static_cast<size_t>(n);
        return true;
    }
    bool Raw(void* out, size_t n)
    {
        if (n > Left())
            return false;
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

}   // namespace orvena::document
