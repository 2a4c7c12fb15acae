#pragma once
// A document with scripted platform services for the tests of the fit and
// detection commands: objects are placed in it as sources, and what a command
// adds is read back in list order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CORVAAfxObject.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/testing/TestDoubles.h"

namespace orvena::test {

class FitCommandTest : public ::testing::Test {
public:
    FitCommandTest() : m_override(&doc, nullptr, nullptr) {}

    // Named, with its box, added to the document without a source.
    template <class T>
    T* Place(T* object, const std::string& name)
    {
        object->SetName(name);
        object->ComputeBoundingBox();
        doc.AddObject(nullptr, object, 1);
        return object;
    }
    // Objects added after the first `before` ones.
    std::vector<CORVAObject*> Added(int before) const
    {
        std::vector<CORVAObject*> out;
        int i = 0;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext(), ++i)
            if (i >= before)
                out.push_back(o);
        return out;
    }

    orvena::platform::testing::TestServices services;
    CORVADoc doc;

protected:
    CORVAAfxObject::ScopedOverride m_override;
};

}   // namespace orvena::test
