/*
 * Reads the board file and takes the bounding box of its largest solid as the board. It places
 * kRealBoardComponents components on a 6-column grid over that box, sunk 0.6 mm below its top, and
 * joins consecutive pairs with L-shaped tracks.
 */
#include "realboard.h"

#include "import/stepimporter.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>

bool buildRealBoardDesign(DesignFixture::Design& design, QString* why)
{
    const StepImportResult read =
        StepImporter::importStep(QStringLiteral(VTQ_TEST_DATA_DIR "/parts/StickHub_models.step"));
    // The file must give exactly one shape, or the whole design is refused.
    if (read.status != StepImportResult::Ok || read.shapes.size() != 1) {
        *why = QStringLiteral("StickHub board not read");
        return false;
    }
    design = DesignFixture::Design();
    design.part = read.shapes.first();
    // The board is its largest solid; the models stand on it.
    Bnd_Box board;
    for (TopExp_Explorer it(design.part, TopAbs_SOLID); it.More(); it.Next()) {
        Bnd_Box box;
        BRepBndLib::Add(it.Current(), box, false);
        // Solids are compared by SquareExtent, the squared diagonal of their boxes. The false
        // passed to BRepBndLib::Add keeps triangulation out of the box.
        if (board.IsVoid() || box.SquareExtent() > board.SquareExtent())
            board = box;
    }
    double x0, y0, z0, x1, y1, z1;
    board.Get(x0, y0, z0, x1, y1, z1);
    static const char* const footprints[] = {
        "Resistor_SMD:R_0805_2012Metric",
        "Package_QFP:LQFP-48_7x7mm_P0.5mm",
        "Capacitor_SMD:C_0603_1608Metric",
        "Package_SO:TSSOP-20_4.4x6.5mm_P0.65mm",
        "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm",
        "Package_DFN_QFN:QFN-32-1EP_5x5mm_P0.5mm_EP3.45x3.45mm",
        "Package_TO_SOT_SMD:SOT-23",
        "Connector_PinHeader_2.54mm:PinHeader_1x06_P2.54mm_Vertical",
    };
    constexpr double kSunk = 0.6;
    // rows = 24 / 6 = 4. Components fill the grid row by row, each at the centre of its cell: i =
    // 7 is column 1 and row 1, at 1.5 / 6 of the width and 1.5 / 4 of the depth.
    const int columns = 6, rows = kRealBoardComponents / columns;
    for (int i = 0; i < kRealBoardComponents; ++i) {
        const double x = x0 + (x1 - x0) * (0.5 + i % columns) / columns;
        const double y = y0 + (y1 - y0) * (0.5 + i / columns) / rows;
        const QString ref = QStringLiteral("U%1").arg(i + 1);
        const PlacedComponentData component =
            DesignFixture::kicadComponent(ref, QString::fromLatin1(footprints[i % 8]), gp_Pnt(x, y, z1 - kSunk));
        // Every component is checked here for at least one pad, which the track loop relies on
        // when it calls pads.first().
        if (component.hasMissingFootprint || component.pads.isEmpty()) {
            *why = QStringLiteral("KiCad footprint missing");
            return false;
        }
        design.components.insert(ref, component);
    }
    // From the first pad of one component to the first pad of the next along the row, level
    // with the pads' tops.
    for (int t = 0; t < kRealBoardTracks; ++t) {
        // Track t joins U(2t+1) to U(2t+2). With 3 tracks that is U1–U2, U3–U4 and U5–U6, all
        // neighbours in the first row.
        const gp_Pnt a = design.components.value(QStringLiteral("U%1").arg(2 * t + 1)).pads.first().worldPosition;
        const gp_Pnt b = design.components.value(QStringLiteral("U%1").arg(2 * t + 2)).pads.first().worldPosition;
        // The path runs along x at a's y, then along y to b, at 0.3 below a's pad position.
        design.routes.append(DesignFixture::route(QStringLiteral("N%1").arg(t + 1),
                                                  {QPointF(a.X(), a.Y()), QPointF(b.X(), a.Y()), QPointF(b.X(), b.Y())},
                                                  a.Z() - 0.3, 0.5, 0.3));
    }
    return true;
}
