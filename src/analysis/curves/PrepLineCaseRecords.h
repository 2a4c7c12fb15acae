#pragma once
// The command table of the preparation-line, curve and stump commands'
// cases, as the libraries that own those commands bind them
// (CORVADispatcher::Bind with the records of document/CaseRecords.h).

namespace orvena::analysis {

inline constexpr const char* PrepLineTable = "prepline";

}   // namespace orvena::analysis
