#pragma once
// The order record of the document: what the tray wizard fills, the order
// archive stores and, but for the last five texts, the order index lists.
// Lengths are texts in millimetres as the user typed them.

#include <cstdint>
#include <string>

struct OrderRecord {
    // Order state: the wizard's step in the low four bits (plus its
    // increment), 16 added once the tray has been exported; 3 after Export
    // Object; 0 after Clear.
    int32_t m_nState = 0;
    std::string m_strJobId;
    std::string m_strPatient;
    std::string m_strDate;   // order date
    std::string m_strDentist;
    std::string m_strTechnician;
    std::string m_strSaveDate;   // "YYYY-MM-DD"; older orders: a long date in words
    std::string m_strSaveTime;   // "%s o'clock"
    std::string m_strFileName;   // "%lu.kxo"; empty until the order is first saved
    std::string m_strComment;
    std::string m_strSpacerGeneral;
    std::string m_strThicknessGeneral;
    std::string m_strThicknessEdge;
    std::string m_strSpacerLocal;
    std::string m_strMaterialCode;   // selected material as a decimal number

    // All fourteen texts empty, state 0.
    void Clear() { *this = OrderRecord(); }
};
