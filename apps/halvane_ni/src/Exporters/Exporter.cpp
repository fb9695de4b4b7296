/*
 * Lists the input trees a node could stand on, builds nodes from the chosen ones and keeps them
 * until they are destroyed. Enumeration combines the trees of the input types; Create hands the
 * chosen trees to the derived exporter's build, which fetches the live nodes through input. The
 * map holds a shared pointer to each node, under a mutex, while the runtime gets a bare pointer
 * that is also the key for Destroy.
 */
#include "Exporters/Exporter.h"

#include "Common/Errors.h"
#include "Common/Identity.h"

#include <cstring>
#include <utility>

namespace qel::module {
namespace {

/// One tree of each input.
using Combination = std::vector<xn::NodeInfoList::Iterator>;

// Pairs each combination so far with each choice: 2 combinations and 3 choices give 6. An empty
// list of choices gives none, and no later input can bring any back.
std::vector<Combination> extend(const std::vector<Combination>& combinations,
                                const xn::NodeInfoList& choices)
{
    std::vector<Combination> extended;
    for (const Combination& combination : combinations) {
        for (auto choice = choices.Begin(); choice != choices.End(); ++choice)
            extended.emplace_back(combination).push_back(choice);
    }
    return extended;
}

std::vector<xn::NodeInfo> toVector(const xn::NodeInfoList* list)
{
    std::vector<xn::NodeInfo> trees;
    if (list) {
        for (auto tree = list->Begin(); tree != list->End(); ++tree)
            trees.push_back(*tree);
    }
    return trees;
}

} // namespace

Exporter::Exporter(XnProductionNodeType type, std::vector<XnProductionNodeType> inputTypes)
    : _type(type), _inputTypes(std::move(inputTypes))
{}

void Exporter::GetDescription(XnProductionNodeDescription* description)
{
    description->Type = _type;
    std::strcpy(description->strVendor, VENDOR);
    std::strcpy(description->strName, NAME);
    description->Version = VERSION;
}

XnStatus Exporter::EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                            xn::EnumerationErrors* errors)
{
    return guarded([&] {
        // Sized in advance and kept to the end, because the combinations hold iterators into these
        // lists.
        std::vector<xn::NodeInfoList> choices(_inputTypes.size());
        // One empty combination to start from; with none, extend would have nothing to lengthen.
        std::vector<Combination> combinations(1);
        for (size_t i = 0; i < _inputTypes.size(); ++i) {
            require(context.EnumerateProductionTrees(_inputTypes[i], nullptr, choices[i], errors));
            combinations = extend(combinations, choices[i]);
        }

        XnProductionNodeDescription description{};
        GetDescription(&description);
        for (Combination& combination : combinations) {
            xn::NodeInfoList needed;
            for (xn::NodeInfoList::Iterator& tree : combination)
                require(needed.AddNodeFromAnotherList(tree));
            require(trees.Add(description, nullptr, &needed));
        }
    });
}

XnStatus Exporter::Create(xn::Context&, const XnChar*, const XnChar*, xn::NodeInfoList* neededTrees,
                          const XnChar* configurationDir, xn::ModuleProductionNode** instance)
{
    return guarded([&] {
        const Trees trees = toVector(neededTrees);
        // Checked here so that build can index the trees by input without a test of its own.
        if (trees.size() != _inputTypes.size())
            throw Refusal{XN_STATUS_ERROR};
        // Built before the lock is taken, so a slow build does not hold up Destroy, and one that
        // throws leaves neither an entry nor an instance.
        const std::shared_ptr<GeneratorNode> node = build(trees, configurationDir);

        const std::lock_guard lock(_nodesMutex);
        _nodes.emplace(node.get(), node);
        *instance = node.get();
    });
}

void Exporter::Destroy(xn::ModuleProductionNode* instance)
{
    guarded([&] {
        // The runtime does not stop a node before it destroys it.
        if (const std::shared_ptr<GeneratorNode> node = release(instance))
            node->halt();
    });
}

std::shared_ptr<GeneratorNode> Exporter::release(xn::ModuleProductionNode* instance)
{
    // The lock ends with this function, so Destroy halts the node and drops it without holding the
    // mutex. An unknown instance gives null, which Destroy ignores.
    const std::lock_guard lock(_nodesMutex);
    auto entry = _nodes.extract(instance);
    return entry ? std::move(entry.mapped()) : nullptr;
}

xn::ProductionNode Exporter::input(const Trees& neededTrees, size_t index) const
{
    const xn::NodeInfo& tree = neededTrees[index];
    // The trees must come in the order of the input types given to the constructor.
    if (tree.GetDescription().Type != _inputTypes[index])
        throw Refusal{XN_STATUS_ERROR};

    xn::ProductionNode node;
    require(tree.GetInstance(node));
    if (!node.IsValid())
        throw Refusal{XN_STATUS_INVALID_OPERATION};
    return node;
}

UserBasedExporter::UserBasedExporter(XnProductionNodeType type)
    : Exporter(type, {XN_NODE_TYPE_USER, XN_NODE_TYPE_DEPTH})
{}

XnStatus UserBasedExporter::EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                                     xn::EnumerationErrors* errors)
{
    // The exchange tests and sets in one step, and only the call that found the flag false goes on
    // to clear it. The base call lets no exception out, so the flag cannot stay set.
    if (_enumerating.exchange(true))
        return XN_STATUS_IS_EMPTY;
    const XnStatus status = Exporter::EnumerateProductionTrees(context, trees, errors);
    _enumerating = false;
    if (status == XN_STATUS_OK && trees.IsEmpty())
        return XN_STATUS_ERROR;
    return status;
}

} // namespace qel::module
