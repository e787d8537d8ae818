/*
 * Builds test meshes as triangle lists and turns them into STL bytes or files. cubeTriangles is
 * the base: boxTriangles scales its unit cube, and reversed flips the winding of any list.
 * asciiStl and binaryStl serialise a list, and writeBytes and readBytes move the bytes to and from
 * disk. writeStl meshes an OCCT shape before writing it, and expectWindingWorkWithin holds a
 * WindingVolume's counters to a bound.
 */
#include "meshfixtures.h"

#include "import/meshwindingvolume.h"

#include <QDataStream>
#include <QFile>

#include <BRepMesh_IncrementalMesh.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <StlAPI_Writer.hxx>

namespace MeshFixtures {

// Each quad becomes two triangles that share corner a and the diagonal a–c, so the 6 quads give 12
// triangles, appended side by side in the table's order.
QList<Triangle> cubeTriangles(double s, const gp_Vec& o)
{
    // Scales first, then translates, so the offset is not scaled: corner (1, 1, 1) with s = 2 and
    // o = (5, 0, 0) lands at (7, 2, 2).
    auto p = [&](double x, double y, double z) { return gp_Pnt(x * s, y * s, z * s).Translated(o); };
    // Corners counter-clockwise seen from outside.
    const QList<std::array<std::array<int, 3>, 4>> quads = {
        {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, // bottom
        {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}, // top
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, // front y=0
        {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}}, // back y=1
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}, // left x=0
        {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}}, // right x=1
    };
    QList<Triangle> out;
    for (const auto& q : quads) {
        const gp_Pnt a = p(q[0][0], q[0][1], q[0][2]);
        const gp_Pnt b = p(q[1][0], q[1][1], q[1][2]);
        const gp_Pnt c = p(q[2][0], q[2][1], q[2][2]);
        const gp_Pnt d = p(q[3][0], q[3][1], q[3][2]);
        out.append({a, b, c});
        out.append({a, c, d});
    }
    return out;
}

// Swapping the second and third corners reverses each triangle's winding and so its facing; the
// order of the triangles is kept.
QList<Triangle> reversed(const QList<Triangle>& triangles)
{
    QList<Triangle> out;
    for (const Triangle& t : triangles)
        out.append({t[0], t[2], t[1]});
    return out;
}

QList<Triangle> boxTriangles(const gp_Pnt& low, const gp_Vec& size, bool otherDiagonal, bool inward)
{
    QList<Triangle> out;
    // The unit cube's coordinates are only 0 or 1, so each corner picks low or low + size on every
    // axis.
    for (const Triangle& t : cubeTriangles(1.0)) {
        Triangle scaled;
        for (std::size_t k = 0; k < 3; ++k)
            scaled[k] = gp_Pnt(low.X() + size.X() * t[k].X(), low.Y() + size.Y() * t[k].Y(), low.Z() + size.Z() * t[k].Z());
        out.append(scaled);
    }
    if (otherDiagonal) {
        // Each side comes as (a b c), (a c d): make it (a b d), (b c d).
        for (qsizetype i = 0; i + 1 < out.size(); i += 2) {
            const gp_Pnt a = out[i][0], b = out[i][1], c = out[i][2], d = out[i + 1][2];
            out[i] = {a, b, d};
            out[i + 1] = {b, c, d};
        }
    }
    // Reversing comes after the diagonal change, so both options combine.
    return inward ? reversed(out) : out;
}

QByteArray asciiStl(const QList<Triangle>& triangles)
{
    QByteArray out = "solid test\n";
    for (const Triangle& t : triangles) {
        // Normals are written as zero, so a reader must derive facing from the corner order; 17
        // significant digits let every double coordinate read back exactly.
        out += "  facet normal 0 0 0\n    outer loop\n";
        for (const gp_Pnt& p : t)
            out += QByteArray("      vertex ") + QByteArray::number(p.X(), 'g', 17) + ' '
                + QByteArray::number(p.Y(), 'g', 17) + ' ' + QByteArray::number(p.Z(), 'g', 17) + '\n';
        out += "    endloop\n  endfacet\n";
    }
    out += "endsolid test\n";
    return out;
}

QByteArray binaryStl(const QList<Triangle>& triangles, qint64 announcedCount)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Floats go out as 4 bytes each, so the doubles are rounded to single precision.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // A binary file is this 80-byte header, a 32-bit count and 50 bytes per triangle; the 0x01
    // header bytes never begin with "solid".
    const QByteArray header(80, '\x01');
    stream.writeRawData(header.constData(), header.size());
    // A count that differs from the triangles that follow lets tests build files that announce too
    // many or too few; a negative count writes the real size.
    stream << quint32(announcedCount < 0 ? triangles.size() : announcedCount);
    for (const Triangle& t : triangles) {
        stream << float(0) << float(0) << float(0);
        for (const gp_Pnt& p : t)
            stream << float(p.X()) << float(p.Y()) << float(p.Z());
        stream << quint16(0);
    }
    return out;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // False when the file cannot be opened or the write comes up short.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // An empty file and an unreadable one both give empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeStl(const TopoDS_Shape& shape, const QString& path, double deflection, bool ascii)
{
    // The triangulation is stored in the shape, where the writer finds it: linear deflection
    // absolute, angular deflection 0.5 rad, not run in parallel.
    BRepMesh_IncrementalMesh mesher(shape, deflection, false, 0.5, false);
    StlAPI_Writer writer;
    writer.ASCIIMode() = ascii;
    return writer.Write(shape, path.toUtf8().constData());
}

void expectWindingWorkWithin(const WindingVolume& bounds, long across, long triangles)
{
    // With across = 10, columns = 4 * 301 = 1204, and work may be at most 64 * 1204 + 65 *
    // triangles.
    const long columns = 4 * (3 * across * across + 1);
    EXPECT_LE(bounds.columns, columns);
    EXPECT_LE(bounds.work, 64 * columns + 65 * triangles);
}

} // namespace MeshFixtures
