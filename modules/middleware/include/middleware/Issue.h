#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qel::halvane {

/// A reason why a user is not wholly seen in one frame.
class Issue {
public:
    enum class Type : int32_t { FrameBorder = 1, Occlusion = 2 };

    virtual ~Issue() = default;

    Type getType() const { return _type; }
    std::string getName() const { return _name; }

protected:
    Issue(Type type, std::string name) : _type(type), _name(std::move(name)) {}

private:
    Type _type;
    std::string _name;
};

/// The user touches these sides of the area that the camera sees.
class FrameBorderIssue : public Issue {
public:
    FrameBorderIssue() : Issue(Type::FrameBorder, "FrameBorderIssue") {}

    bool top = false;
    bool left = false;
    bool right = false;
};

/// Someone or something covers a part of the user.
class OcclusionIssue : public Issue {
public:
    OcclusionIssue() : Issue(Type::Occlusion, "OcclusionIssue") {}
};

} // namespace qel::halvane
