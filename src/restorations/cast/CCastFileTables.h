#pragma once
// The names of the built-in package's library teeth and retention elements,
// by the index of the tools' combo boxes. Teeth: the permanent dentition
// without the third molars in FDI order, index i being tooth
// 10 (i / 7 + 1) + i mod 7 + 1 (11-17, 21-27, 31-37, 41-47). Retention:
// "Cylinder", "Balls", "Rings". The extension tells CCastIO the format
// (".lit" teeth, ".ois" retention elements).
//
// Plain constant data: safe to read from any thread, at any time.

#include <array>
#include <string>

inline constexpr int LibToothCount = 28;
inline constexpr int RetentionElementCount = 3;

inline constexpr std::array<const char*, LibToothCount> LibToothFileNames = {
    "A6-T2S-11-V01.lit",  "A6-T2S-12-V01.lit",  "A6-T2S-13-V01.lit",  "A6-O23E-14-V01.lit", "A6-O23E-15-V01.lit",
    "A6-O23E-16-V01.lit", "A6-O23E-17-V01.lit", "A6-T2S-21-V01.lit",  "A6-T2S-22-V01.lit",  "A6-T2S-23-V01.lit",
    "A6-O23E-24-V01.lit", "A6-O23E-25-V01.lit", "A6-O23E-26-V01.lit", "A6-O23E-27-V01.lit", "A6-L2M-31-V01.lit",
    "A6-L2M-32-V01.lit",  "A6-L2M-33-V01.lit",  "A6-U23E-34-V01.lit", "A6-U23E-35-V01.lit", "A6-U23E-36-V01.lit",
    "A6-U23E-37-V01.lit", "A6-L2M-41-V01.lit",  "A6-L2M-42-V01.lit",  "A6-L2M-43-V01.lit",  "A6-U23E-44-V01.lit",
    "A6-U23E-45-V01.lit", "A6-U23E-46-V01.lit", "A6-U23E-47-V01.lit",
};

// The items of the retention tool's combo box and their entries.
inline constexpr std::array<const char*, RetentionElementCount> RetentionItemNames = {"Cylinder", "Balls", "Rings"};
inline constexpr std::array<const char*, RetentionElementCount> RetentionFileNames = {"Vexo_RetCyl.ois",
                                                                                      "Vexo_RetBalls.ois",
                                                                                      "Vexo_RetRings.ois"};

// The FDI number of the tooth at a table index; 0 outside 0..27.
constexpr int LibToothNumber(int index)
{
    return index < 0 || index >= LibToothCount ? 0 : 10 * (index / 7 + 1) + index % 7 + 1;
}

// The entries at an index; empty outside the table, so that a bad index
// loads nothing instead of reading past the array.
inline std::string LibToothFileName(int index)
{
    return index < 0 || index >= LibToothCount ? std::string() : std::string(LibToothFileNames[index]);
}
inline std::string RetentionFileName(int index)
{
    return index < 0 || index >= RetentionElementCount ? std::string() : std::string(RetentionFileNames[index]);
}
