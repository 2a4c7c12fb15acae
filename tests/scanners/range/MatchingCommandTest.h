#pragma once
// The document of a scan-matching command test (33154 and its out-of-core
// sibling): scans added under a name with the status "Scan", so that the
// matched copies ("Matched") and the restored scans can be told apart.

#include <string>
#include <utility>

#include "objects/CObjPtCloud.h"
#include "scanners/ScannerCommandTest.h"

namespace orvena::test {

class MatchingCommandTest : public ScannerCommandTest {
protected:
    CObjPtCloud* AddScan(CObjPtCloud cloud, const std::string& name)
    {
        CObjPtCloud* scan = Add(std::move(cloud), name);
        scan->SetStatus("Scan");
        return scan;
    }
};

}   // namespace orvena::test
