/*
 * Renders people and an optional room into depth, label and bone images by casting rays through
 * pixels. The room is drawn once, when the scene is made, into a background that each render
 * copies. A render then draws the solids of one person after another, keeping the nearest surface
 * of a pixel. Masks, boxes and centres of mass come from a second pass over the finished labels.
 */
#include "scene/Scene.h"

#include "Flesh.h"

#include <algorithm>

namespace qel::scene {
namespace {

/// The ray of a pixel is depth * (u(column), v(row), 1).
class Rays {
public:
    explicit Rays(const Camera& camera) : _size(camera.size), _step(1 / camera.focalLength()) {}

    double u(int col) const { return (col - _size.width / 2.0) * _step; }
    double v(int row) const { return (_size.height / 2.0 - row) * _step; }

    /// The pixels whose rays may meet the box from `low` to `high`.
    cv::Rect covering(const cv::Point3f& low, const cv::Point3f& high) const
    {
        if (high.z < 1)
            return {};
        // Cutting the box at depth 1 keeps the divisors below positive when it reaches behind the
        // lens; draw() rejects smaller depths anyway.
        const float nearest = std::max(low.z, 1.f);
        const auto span = [&](float from, float to, int size) {
            const auto pixel = [&](double slope) {
                return cvCeil(std::clamp<double>(size / 2.0 + slope / _step, 0, size));
            };
            // Which end of the box gives the extreme slope depends on the sign: x = -100 at depths
            // 1000 to 2000 gives -0.1 and -0.05, and the smaller is the left edge. Rounding up
            // suits both ends because a range excludes its end: 270.4 to 300.2 becomes columns 271
            // to 300.
            return cv::Range(pixel(std::min(from / nearest, from / high.z)),
                             pixel(std::max(to / nearest, to / high.z)));
        };
        const cv::Range cols = span(low.x, high.x, _size.width);
        // Rows grow downwards but y grows upwards, so the ends are negated and exchanged.
        const cv::Range rows = span(-high.y, -low.y, _size.height);
        return {cols.start, rows.start, cols.size(), rows.size()};
    }

private:
    cv::Size _size;
    double _step;
};

/// The multiples of `ray` at which it enters and leaves a box, from `eye`; it misses the box if it
/// leaves first.
std::pair<float, float> crossing(const Box& box, const cv::Point3f& eye, const cv::Point3f& ray)
{
    float enters = -Room::FAR_AWAY, leaves = Room::FAR_AWAY;
    // Each axis narrows the stretch of the ray that lies between two faces. A ray parallel to them
    // divides by zero: the infinities differ in sign if the eye is between the faces, which
    // narrows nothing, and agree if it is outside, which makes a miss.
    for (const auto axis : {&cv::Point3f::x, &cv::Point3f::y, &cv::Point3f::z}) {
        const float atLow = (box.low.*axis - eye.*axis) / ray.*axis;
        const float atHigh = (box.high.*axis - eye.*axis) / ray.*axis;
        enters = std::max(enters, std::min(atLow, atHigh));
        leaves = std::min(leaves, std::max(atLow, atHigh));
    }
    return {enters, leaves};
}

void drawRoom(const Room& room, const Camera& camera, cv::Mat& depth)
{
    const Rays rays(camera);
    // A rotation's transpose is its inverse. The ray had z = 1 before the turn, so its multiples
    // are still depths from the camera.
    const cv::Matx33f toRoom = camera.rotation().t();
    const cv::Point3f eye(0, camera.heightMm, 0);
    // The room is a box seen from inside, so its surface is where the ray leaves; the boxes in it
    // are seen where the ray enters.
    const Box inside{{room.leftWallX, 0, -Room::FAR_AWAY},
                     {room.rightWallX, Room::FAR_AWAY, room.backWallZ}};

    for (int row = 0; row < depth.rows; ++row) {
        for (int col = 0; col < depth.cols; ++col) {
            const cv::Point3f ray = toRoom * cv::Point3f(rays.u(col), rays.v(row), 1);
            float nearest = crossing(inside, eye, ray).second;
            for (const Box& box : room.boxes) {
                const auto [enters, leaves] = crossing(box, eye, ray);
                if (enters > 0 && enters <= leaves)
                    nearest = std::min(nearest, enters);
            }
            // Beyond the range the pixel keeps its 0, which draw() takes for empty.
            if (nearest <= Scene::RANGE_MM)
                depth.at<uint16_t>(row, col) = cv::saturate_cast<uint16_t>(nearest);
        }
    }
}

/// Returns the pixels that it may have changed.
template <typename Solid>
cv::Rect draw(const Solid& solid, uint16_t label, const Rays& rays, Frame& frame)
{
    const cv::Rect area = rays.covering(solid.low, solid.high);
    for (int row = area.y; row < area.br().y; ++row) {
        uint16_t* depths = frame.depth.ptr<uint16_t>(row);
        uint16_t* labels = frame.labels.ptr<uint16_t>(row);
        Bone* bones = frame.bones.ptr<Bone>(row);
        const double v = rays.v(row);
        for (int col = area.x; col < area.br().x; ++col) {
            const double depth = solid.depthAlong(rays.u(col), v);
            // The lower bound rejects the 0 that stands for a miss and keeps a drawn pixel from
            // being stored as 0. On a tie the earlier surface stays.
            if (depth >= 1 && depth < (depths[col] ? depths[col] : Scene::RANGE_MM)) {
                depths[col] = static_cast<uint16_t>(depth + 0.5);
                labels[col] = label;
                bones[col] = solid.bone;
            }
        }
    }
    return area;
}

PersonView viewOf(Figure figure, uint16_t label, const cv::Rect& area, const Rays& rays,
                  const Frame& frame)
{
    PersonView view{std::move(figure), cv::Mat::zeros(frame.depth.size(), CV_8U), {}, 0, {}};
    cv::Point3d sum;
    for (int row = area.y; row < area.br().y; ++row) {
        for (int col = area.x; col < area.br().x; ++col) {
            if (frame.labels.at<uint16_t>(row, col) != label)
                continue;
            view.mask.at<uint8_t>(row, col) = 255;
            view.box |= cv::Rect(col, row, 1, 1);
            ++view.pixelCount;
            // The ray has z = 1, so its product with the depth is the surface point in camera
            // coordinates.
            sum += cv::Point3d(rays.u(col), rays.v(row), 1) * frame.depth.at<uint16_t>(row, col);
        }
    }
    // A person without a visible pixel gets the origin instead of a division by zero.
    view.centreOfMass = sum / std::max(1, view.pixelCount);
    return view;
}

} // namespace

Scene::Scene(const Camera& camera, const std::optional<Room>& room)
    : _camera(camera), _background(cv::Mat::zeros(camera.size, CV_16U))
{
    if (room)
        drawRoom(*room, camera, _background);
}

Frame Scene::render(const std::vector<Person>& people) const
{
    const Rays rays(_camera);
    Frame frame{_background.clone(),
                cv::Mat::zeros(_camera.size, CV_16U),
                cv::Mat::zeros(_camera.size, CV_8U),
                {}};

    std::vector<Figure> figures;
    std::vector<cv::Rect> areas(people.size());
    for (size_t i = 0; i < people.size(); ++i) {
        figures.push_back(figureOf(people[i], _camera));
        // Label 0 is left for pixels without a person, hence i + 1.
        fleshOf(people[i], figures[i]).forEach([&](const auto& solid) {
            areas[i] |= draw(solid, i + 1, rays, frame);
        });
    }
    // Only now is it known who hides whom.
    for (size_t i = 0; i < people.size(); ++i)
        frame.people.push_back(viewOf(std::move(figures[i]), i + 1, areas[i], rays, frame));
    return frame;
}

} // namespace qel::scene
