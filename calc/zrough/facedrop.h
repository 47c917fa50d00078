// The exact height of the tool over the faces of the part base at a point, the point query of the
// tool heights. The tool is a tube of radius c round a horizontal circle of radius a (a bull nose of
// corner c and radius a + c: a flat end for c = 0, a ball for a = 0); over an entry of thickness e the
// tube is c + e. The height is that of the circle where the tool rests on the faces: the highest of
// its contacts with their corners, their edges and their insides, worked out in double and rounded up
// to single precision, so that it is never below the exact height and no higher than that rounding.
#pragma once

#include <memory>
#include <vector>

#include "calc/lib/box.h"
#include "calc/lib/points.h"

namespace calc {

class PartBase;

// The active faces of a part base as polygons in the calculation frame: their points mapped by the
// direct transform of frame slot 1, with separators kept. Read only once made.
class DropFaces {
public:
    struct Face {
        std::size_t first = 0, count = 0;  // its points in points()
        float thickness = 0.0f;            // its entry's, zone-scaled
        Box box;                           // its points' x and y
        float top = 0.0f;                  // its highest point
        bool level = false;                // a plane that is not vertical: the rest holds it
        double gx = 0.0, gy = 0.0;         // its slope in x and y
        double cx = 0.0, cy = 0.0, cz = 0.0;  // a point of it (the points' mean)
    };
    explicit DropFaces(const PartBase& base);
    const std::vector<Face>& faces() const { return faces_; }
    const std::vector<Point>& points() const { return points_; }
    float thickest() const { return thickest_; }
    float thinnest() const { return thinnest_; }

private:
    std::vector<Face> faces_;
    std::vector<Point> points_;
    float thickest_ = 0.0f, thinnest_ = 0.0f;  // of the entries with faces
};

// The faces listed in square cells of at least a cutter's reach, each cell's list highest first, so
// that a query looks at the cells round its point and stops in each at the first face too low to
// matter. Made for one reach; read only once made.
class DropGrid {
public:
    DropGrid(std::shared_ptr<const DropFaces> faces, float reach);
    float reach() const { return reach_; }
    const DropFaces& faces() const { return *faces_; }

    // The height of the circle at (x, y) for the tube c and the circle a (c + thickness not below 0,
    // a + c + thickness within the reach); -99999 when no face lies under the tool. seen: a stamp per
    // face, the query's own (it may hold anything before).
    float height(double x, double y, double c, double a, std::vector<unsigned>& seen, unsigned& stamp) const;

private:
    std::shared_ptr<const DropFaces> faces_;
    float reach_ = 0.0f;      // the largest radius of the tool over any face
    float cell_ = 1.0f;       // cell width
    float x0_ = 0.0f, y0_ = 0.0f;
    int nx_ = 0, ny_ = 0;
    std::vector<int> start_;  // cell k lists items_[start_[k] .. start_[k + 1])
    std::vector<int> items_;  // face numbers, cell by cell, highest first
};

// The height of the circle over one face, in double; -infinity when the tool does not reach it.
// Exposed for the tests of its contacts.
double face_drop(const DropFaces::Face& face, const Point* points, double x, double y, double c, double a);
// The face of the points (with separators): its box, top and plane.
DropFaces::Face drop_face(const Point* points, std::size_t count);

}  // namespace calc
