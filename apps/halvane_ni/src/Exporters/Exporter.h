#pragma once

#include "Common/GeneratorNode.h"

#include <XnModuleCppInterface.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace qel::module {

/// Offers one type of node to the runtime, and owns each from its `Create` to its `Destroy`.
///
/// An exporter lives as long as the process and serves all its contexts, so it must hold on to no
/// node of a context: that would keep the whole context alive.
class Exporter : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) final;
    /// Adds one candidate for each combination of the context's inputs.
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) override;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) final;
    void Destroy(xn::ModuleProductionNode* instance) final;

protected:
    using Trees = std::vector<xn::NodeInfo>;

    Exporter(XnProductionNodeType type, std::vector<XnProductionNodeType> inputTypes);

    /// The node of the needed tree `index`. Refuses one that is absent or of another type.
    xn::ProductionNode input(const Trees& neededTrees, size_t index) const;

private:
    /// There is one needed tree per input type. `configurationDir` may be null. Throws on failure.
    virtual std::shared_ptr<GeneratorNode> build(const Trees& neededTrees,
                                                 const char* configurationDir) = 0;

    std::shared_ptr<GeneratorNode> release(xn::ModuleProductionNode* instance);

    const XnProductionNodeType _type;
    const std::vector<XnProductionNodeType> _inputTypes;

    std::mutex _nodesMutex; ///< `Destroy` runs on whichever thread drops the last reference.
    std::map<xn::ModuleProductionNode*, std::shared_ptr<GeneratorNode>> _nodes;
};

/// An exporter of nodes that stand on a user node and a depth node.
///
/// Another vendor's user node may in turn stand on gestures or hands, so that listing the user
/// nodes can lead back here; such a nested enumeration is answered with "empty".
class UserBasedExporter : public Exporter {
public:
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                      xn::EnumerationErrors* errors) final;

protected:
    enum Input { USER, DEPTH };

    explicit UserBasedExporter(XnProductionNodeType type);

private:
    std::atomic<bool> _enumerating{false};
};

} // namespace qel::module
