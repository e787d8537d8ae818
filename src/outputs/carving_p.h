// The carving chain's pieces, shared by its files and its tests: the cut of one solid, the part
// as its file gives it back, and the one rule's screen (probes eroded inside the volumes, rays
// through the part's faces).
#pragma once

#include "outputs/carving.h"

#include <Bnd_Box.hxx>
#include <Message_ProgressRange.hxx>
#include <QList>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class BOPAlgo_Builder;
class BRepAlgoAPI_BooleanOperation;

namespace Carving::detail {

// What each of tools holds of object, read off the split of a boolean of them: the volume of the
// object's pieces that are pieces of the tool. A piece goes to the first tool holding it (what
// cutting them in that order takes) or, toEach, to every tool holding it.
std::vector<double> creditedVolumes(const BOPAlgo_Builder& builder, const TopoDS_Shape& object,
                                    const TopTools_ListOfShape& tools, bool toEach);

// Whether a boolean warned that it could not split an edge or could not place one: its split
// may then put a region of the solid on the wrong side of a tool (the whole cut loses it, or
// credits it to a tool that does not hold it), and the volumes still balance.
bool splitMisplaced(const BRepAlgoAPI_BooleanOperation& op);

// --- The cut ---

// The box of shape enlarged by gap; void when the shape has no usable bounds.
Bnd_Box looseBox(const TopoDS_Shape& shape, double gap);

// The tools in rounds, each round a boolean of what the rounds before left: within a round no
// tool meets more than three others, and a tool comes no earlier than a tool before it that it
// meets, so that what two share goes to the first.
std::vector<std::vector<int>> roundsApart(const QList<TopoDS_Shape>& tools, double fuzzy);

// The fuzzy value of a cut of tools: base, but under a quarter of the narrowest gap between two
// of them that do not touch, so that volumes a micron apart keep the wall between them, and under
// a tenth of the thinnest sliver two round ones side by side overlap by, so that it is split.
double fuzzyUnderGaps(const QList<TopoDS_Shape>& tools, double base, const Message_ProgressRange& progress);

// The fuzzy value of a cut of solid by tools: base, but under a quarter of the thinnest skin of
// the solid between a plane face of a tool inside it and a parallel plane face of the solid beyond
// (a body's top a hundredth under the part's top), so that the cut keeps the skin: a fuzzy value
// as wide merges the two faces and takes the skin, which no volume takes, with the volumes
// still balanced within their slack.
double fuzzyUnderSkins(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, double base);

struct Cut
{
    TopoDS_Shape shape;          // the solids left (loose faces left out); null when not done
    std::vector<double> removed; // per tool, what it took that no tool before it took
    bool misplaced = false;      // a boolean of it may have misplaced a region (splitMisplaced)
};

// The booleans one solid's carving makes (each round of each of its cuts), counted as each is
// begun, and the most it may begin: past that none is begun, and the cut that needed one is not
// made.
struct Booleans
{
    int made = 0;
    int most = std::numeric_limits<int>::max();

    bool begin()
    {
        if (made >= most)
            return false;
        ++made;
        return true;
    }
    bool spent() const { return made >= most; }
};

// solid cut by tools, in rounds; null shape when a boolean is not done, broken off or not begun
// within booleans. A fuzzy round that leaves an element looser than twice the loosest of solid and
// of its own tools and its fuzzy value, with rounds still to make, ends the cut there, not made:
// each round after it is a boolean of the whole solid, and a tolerance that wide has it meet and
// split all within it (rounds that take a second on a sound solid then take minutes, each more
// than the last). A round that turns a solid of it inside out, rounds still to make, ends the cut
// there too, where solid came with every solid holding volume.
Cut cutInRounds(const TopoDS_Shape& solid, const QList<TopoDS_Shape>& tools, double fuzzy,
                const Message_ProgressRange& progress = Message_ProgressRange(), Booleans* booleans = nullptr);

// Whether every face of cut lies where a cut of solid by tools puts faces: none inside a tool,
// none on a tool but outside the solid. A split that missed where a tool's face leaves the solid
// credits the tool with space beyond the solid and takes the solid's own material beside it; the
// volumes still balance. Told by classifying a point of each face near a tool. False when broken
// off through progress.
bool facesInPlace(const TopoDS_Shape& solid, const Cut& cut, const QList<TopoDS_Shape>& tools, double fuzzy,
                  const Message_ProgressRange& progress = Message_ProgressRange());

// Whether cut, made at fuzzy and warned that its split may have misplaced a region, leaves as much
// of solid as a cut of it at a tenth of that value: two splits seldom misplace one region alike.
// False when that cut is not made (within booleans, as cutInRounds) or broken off.
bool agreesWithFiner(const TopoDS_Shape& solid, const Cut& cut, const QList<TopoDS_Shape>& tools, double fuzzy,
                     const Message_ProgressRange& progress, Booleans* booleans = nullptr);

// Whether what the cut took from solid is what its tools took of it: a broken boolean keeps or
// loses whole regions. Material thinner than the fuzzy value next to the tools may go with them.
bool balanced(const TopoDS_Shape& solid, const Cut& cut, const QList<TopoDS_Shape>& tools, double fuzzy);

// The shape as a STEP file gives it back: a copy whose tolerances are worked out again from its
// geometry, as the file's reader does, not the widths a fuzzy boolean left them at (material
// within such a width is hidden from every boolean in memory and stands in the file).
TopoDS_Shape asWritten(const TopoDS_Shape& shape);

// The widest tolerance of shape's vertices and edges, mm.
double loosest(const TopoDS_Shape& shape);


// --- The rule's screen ---

// A solid inside tool whose every point lies at least inset inside it, cut short to within box
// (moved in by inset as well): the tool's plan outline moved in by inset and swept between its
// caps moved in. Null for a tool that is not a prism along Z (planes and cylinders only), or
// whose outline cannot be moved in that far.
TopoDS_Shape erodedProbe(const TopoDS_Shape& tool, double inset, const Bnd_Box& box);

// Whether a point lies inside a solid, by the parity of a ray's crossings with its faces: two
// rays must agree, and a ray grazing an edge or a face, or starting on one, counts for nothing.
// Nothing when no two rays agree.
class RayParity
{
public:
    explicit RayParity(const TopoDS_Shape& solid);
    ~RayParity();
    std::optional<bool> inside(const gp_Pnt& point);

private:
    // One ray's verdict; nothing when it grazes.
    std::optional<bool> along(const gp_Pnt& point, int ray);

    struct Face;
    std::vector<Face> faces;
    double reach = 0.0;
    Bnd_Box box;
};

// For each probe: true when it provably shares no material with solid, no face, edge or vertex
// of the solid meeting it, each of its solids lying outside the solid and the solid inside none. Nothing when
// the intersection is refused or broken off.
// Whether a face lies farther than both their tolerances from a probe's solid, told in plan
// without an intersection: the probe a prism along Z, the face beyond its heights or upright (a
// plane of straight edges, a cylinder) with its trace clear of the probe's outline and outside
// it. False wherever that cannot be told. The probe's solid is read once for many faces; null
// for one that is no prism.
struct PlanPrism;
std::shared_ptr<const PlanPrism> planPrismOf(const TopoDS_Shape& probe);
// A face as many prisms are told from it: its box and its widest tolerance, read once.
struct PlanFace
{
    TopoDS_Face face;
    Bnd_Box box;
    double tolerance = 0.0;
};
PlanFace planFaceOf(const TopoDS_Face& face, const Bnd_Box& box);
bool apartInPlan(const PlanFace& face, const PlanPrism& prism);

// One side of an interference the screen reads: rank 0 is the solid's shape, rank 1 a probe's
// (owners: the probes holding it), rank -1 a shape the intersection made itself.
struct Touching
{
    int rank = 0;
    const std::vector<int>* owners = nullptr;
};
// Marks the probes an interference between a and b touches. A made shape, or a probe's shape no
// probe is known to own, may stand for any probe's: every probe is touched.
void markTouched(Touching a, Touching b, std::vector<bool>& touched);

std::optional<std::vector<bool>> probesClear(const TopoDS_Shape& solid, const std::vector<TopoDS_Shape>& probes,
                                             const Message_ProgressRange& progress = Message_ProgressRange());

} // namespace Carving::detail
