#pragma once

#include "middleware/Issue.h"

#include <map>
#include <memory>
#include <string>

namespace qel::halvane {

/// The issues of all users in one frame.
class IssuesData {
public:
    virtual ~IssuesData() = default;
};

namespace middleware {

class IssuesDataImpl : public IssuesData {
public:
    /// By user id, then by the issue's name. A user without issues has no entry.
    using UserIssues = std::map<int32_t, std::map<std::string, std::shared_ptr<Issue>>>;

    /// Replaces the user's issue of the same name.
    void addUserIssue(const std::shared_ptr<Issue>& issue, int32_t userId)
    {
        _userIssues[userId][issue->getName()] = issue;
    }

    const UserIssues& userIssues() const { return _userIssues; }

private:
    UserIssues _userIssues;
};

} // namespace middleware
} // namespace qel::halvane
