#include "exportdesigns.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include <QPointF>

#include <algorithm>
#include <random>

bool buildFrameDesign(ThreeMfDesign& design, QString* why)
{
    ThreeMfDesignSpec spec;
    spec.components = 160;
    spec.partX = 190.0;
    spec.partY = 10.0 + 12.0 * ((spec.components + 17) / 18);
    spec.partZ = 292.0;
    if (!buildThreeMfDesign(spec, design, why))
        return false;
    const double z0 = spec.partBottom, z1 = spec.partBottom + spec.partZ;
    const TopoDS_Shape outer = DesignFixture::box(-336.0, -372.0, z0, 526.0, 490.0, z1);
    const TopoDS_Shape opening = DesignFixture::box(-236.0, 17.0, z0 - 1.0, 426.0, 390.0, z1 + 1.0);
    design.part = DesignFixture::nurbs(BRepAlgoAPI_Cut(outer, opening).Shape());
    return true;
}

bool buildBoxDesign(ThreeMfDesign& design, QString* why)
{
    ThreeMfDesignSpec spec;
    spec.components = 160;
    spec.partX = 190.0;
    spec.partY = 10.0 + 12.0 * ((spec.components + 17) / 18);
    return buildThreeMfDesign(spec, design, why);
}

bool buildManySolidDesign(ThreeMfDesign& design, bool withCylinders, QString* why)
{
    ThreeMfDesignSpec spec;
    spec.components = 24;
    spec.partY = 10.0 + 12.0 * ((spec.components + 8) / 9);
    if (!buildThreeMfDesign(spec, design, why))
        return false;
    const double x0 = 0.0, y0 = 0.0, z0 = spec.partBottom, z1 = spec.partBottom + spec.partZ;
    const int columns = 7, rows = 17;
    const double cellX = spec.partX / columns, cellY = spec.partY / rows;
    BRep_Builder builder;
    TopoDS_Compound part;
    builder.MakeCompound(part);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const double ax = x0 + c * cellX, ay = y0 + r * cellY;
            TopoDS_Shape block;
            if (!withCylinders || (r + c) % 2 == 0)
                block = DesignFixture::box(ax, ay, z0, ax + cellX - 1.0, ay + cellY - 1.0, z1);
            else
                block = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(ax + cellX / 2 - 0.5, ay + cellY / 2 - 0.5, z0), gp::DZ()),
                                                 std::min(cellX, cellY) / 2 - 0.5, z1 - z0)
                            .Shape();
            builder.Add(part, DesignFixture::nurbs(block));
        }
    }
    design.part = part;
    return true;
}

bool buildScatteredFrameDesign(DesignFixture::Design& design, unsigned seed, int components, int tracks, QString* why)
{
    // Standing on its side: the top is a beam of the frame's whole length and depth. In planes: the
    // same frame converted to B-splines keeps tolerances of 1e-7, its cuts' intersection edges lie
    // 3e-4 mm off its faces, and every cut of it is refused as loose.
    const TopoDS_Shape outer = DesignFixture::box(-50.8, 0.0, 0.0, 660.4, 292.1, 812.8);
    const TopoDS_Shape opening = DesignFixture::box(-25.4, -1.0, 38.1, 635.0, 293.1, 787.4);
    design = DesignFixture::scatteredDesign(BRepAlgoAPI_Cut(outer, opening).Shape(), seed, components, why);
    if (design.part.IsNull())
        return false;
    std::mt19937 random(seed);
    const auto uniform = [&random](double from, double to) {
        return from + (to - from) * double(random() - random.min()) / double(random.max() - random.min());
    };
    const QList<PlacedComponentData> placed = design.components.values();
    for (int k = 0; k < tracks && placed.size() > 1; ++k) {
        const gp_Pnt a = placed.at(int(random() % placed.size())).position;
        const gp_Pnt b = placed.at(int(random() % placed.size())).position;
        design.routes.append(DesignFixture::route(QStringLiteral("N%1").arg(k),
                                                  {QPointF(a.X(), a.Y()), QPointF(b.X(), a.Y()), QPointF(b.X(), b.Y())},
                                                  812.8 - 0.3, uniform(0.3, 0.7), 0.6));
    }
    return true;
}

bool scatteredFrameOrSkip(benchmark::State& state, DesignFixture::Design& design)
{
    return designOrSkip(state, design, [&state](DesignFixture::Design& d, QString* why) {
        return buildScatteredFrameDesign(d, 1, int(state.range(0)), int(state.range(1)), why);
    });
}
