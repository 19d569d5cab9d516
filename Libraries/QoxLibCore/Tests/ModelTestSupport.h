#pragma once

#include <string>
#include <tinyxml2.h>
#include <vector>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Persistency/Persistent.h"
#include <gtest/gtest.h>

namespace QoxTest {

// The element text a persistent object saves inside a fresh document.
inline std::string SaveText(const Persistent& object)
{
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("ROOT");
    document.InsertEndChild(root);
    object.Save(root);
    tinyxml2::XMLPrinter printer;
    root->FirstChildElement()->Accept(&printer);
    return printer.CStr();
}

// Parses the text into the document and restores the object from its root.
inline bool RestoreFrom(Persistent& object, tinyxml2::XMLDocument& document, const std::string& text)
{
    EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    return document.RootElement() != nullptr && object.Restore(document.RootElement());
}

inline void ExpectNear(const Zel::Vector2D<float>& actual, const Zel::Vector2D<float>& expected,
                       float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline Zel::Vector2D<float> PositionOf(const SWGridObject& grid, int row, int column)
{
    return grid.GetCoreData().GetControlPoint(row, column).position;
}

// An output-side grid over its own vertex list.
class GridFixture : public testing::Test {
protected:
    // 3 x 3, every segment curved, the middle point pulled off its place.
    void Curve3x3()
    {
        grid.AddControlPoint({0.5f, 0.5f});
        grid.GetCoreData().GetControlPointPointer(1, 1)->position += Zel::Vector2D<float>(0.2f, 0.1f);
        grid.SetTypeToAllControlPoints(CONTROLPOINT_CURVED);
        grid.UpdateGrid();
    }

    Zel::Vector2D<float> Surface(const Zel::Vector2D<float>& uv)
    {
        GPU::VERTEX_3P2T vertex{0.0f, 0.0f, 0.0f, uv.x, uv.y};
        grid.UpdatePoint(vertex);
        return {vertex.x, vertex.y};
    }

    std::vector<GPU::VERTEX_3P2T2T> vertices;
    Zel::Vector2D<float> aspect{1.0f, 1.0f};
    SWGridObject grid{GRIDTEXCOORD_EXTERNAL, GRIDTEXCOORD_FROM_GRID, vertices, aspect};
};

} // namespace QoxTest
