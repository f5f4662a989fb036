/*
 * Keeps one process-wide table of shader functions by name, which library lookups read, so a
 * function registered after a library was made is still found. Registration trims limits and
 * traits before storing a Function. A mutex guards the table, while stored functions are replaced
 * rather than edited, so a caller can go on using the one it got without the lock.
 */
#include "Metal/MTLLibrary.h"

#include <cmath>
#include <map>
#include <mutex>


namespace MTL {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, FunctionPtr> functions;
};
// Built on first use, so registration from static initialisers works whatever order they run in.
Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

Function::Function(std::string name, FunctionType type, VertexFunctionPointer vertex,
                   FragmentFunctionPointer fragment, std::vector<unsigned> attributes, unsigned varyingCount,
                   FragmentTraits traits)
    : m_name(std::move(name)), m_type(type), m_vertex(vertex), m_fragment(fragment),
      m_attributes(std::move(attributes)), m_varyingCount(varyingCount), m_traits(traits)
{
}

void registerVertexFunction(const std::string& name, VertexFunctionPointer function,
                            std::initializer_list<unsigned> attributes, unsigned varyingCount)
{
    // Out-of-range attribute indices are dropped silently, which lets pipeline creation index the
    // vertex descriptor with those that remain.
    std::vector<unsigned> attrs;
    for (unsigned a : attributes)
        if (a < kMaxVertexAttributes)
            attrs.push_back(a);
    if (varyingCount > kMaxVaryings)
        varyingCount = kMaxVaryings;
    auto f = std::make_shared<Function>(name, FunctionType::Vertex, function, nullptr, std::move(attrs), varyingCount);
    std::lock_guard lock(registry().mutex);
    // Vertex and fragment functions share these names: registering a name again replaces the
    // earlier function of either kind, along with its declared buffer reads.
    registry().functions[name] = std::move(f);
}

void registerFragmentFunction(const std::string& name, FragmentFunctionPointer function, FragmentTraits traits)
{
    // A promise about a slot or varying that cannot exist is no promise.
    if (traits.texelSlot >= static_cast<int>(kMaxTextureSlots) || traits.uVarying >= kMaxVaryings ||
        traits.vVarying >= kMaxVaryings)
        traits.texelSlot = -1;
    // The tint takes four varyings in a row, so the last valid start is kMaxVaryings - 4. It
    // depends on texelSlot, which must therefore be settled first.
    if (traits.texelSlot < 0 || traits.tintVarying < 0 || traits.tintVarying + 4 > static_cast<int>(kMaxVaryings))
        traits.tintVarying = -1;
    // A tint varying that survived the check above wins over a tint buffer, so at most one of them
    // stays set.
    if (traits.texelSlot < 0 || traits.tintVarying >= 0 || traits.tintBuffer < 0 ||
        traits.tintBuffer >= static_cast<int>(kMaxBufferBindings))
        traits.tintBuffer = -1;
    auto f = std::make_shared<Function>(name, FunctionType::Fragment, nullptr, function, std::vector<unsigned>{}, 0,
                                        traits);
    std::lock_guard lock(registry().mutex);
    registry().functions[name] = std::move(f);
}

// Null means nothing was declared, and pass keying then takes all the bound bytes; an empty list
// means that no bytes are read. The pointer refers into this function's own list.
const std::vector<ByteRange>* Function::bufferReads(unsigned index) const
{
    for (const auto& [bound, ranges] : m_bufferReads)
        if (bound == index)
            return &ranges;
    return nullptr;
}

// A second declaration for the same index replaces the first; ranges are not merged.
void Function::setBufferReads(unsigned index, std::vector<ByteRange> ranges)
{
    for (auto& [bound, kept] : m_bufferReads) {
        if (bound == index) {
            kept = std::move(ranges);
            return;
        }
    }
    m_bufferReads.emplace_back(index, std::move(ranges));
}

void declareBufferReads(const std::string& name, unsigned index, std::initializer_list<ByteRange> ranges)
{
    if (index >= kMaxBufferBindings)
        return;
    std::lock_guard lock(registry().mutex);
    // An unknown name is ignored silently, so the function has to be registered before its reads
    // are declared.
    auto it = registry().functions.find(name);
    if (it == registry().functions.end())
        return;
    // Functions already handed to pipelines stay as they were: the promise
    // reaches pipelines made from now on.
    auto declared = std::make_shared<Function>(*it->second);
    // The copy carries over declarations made for other indices, so successive calls add up.
    declared->setBufferReads(index, std::vector<ByteRange>(ranges));
    it->second = std::move(declared);
}

FunctionPtr Library::newFunctionWithName(const std::string& name) const
{
    std::lock_guard lock(registry().mutex);
    auto it = registry().functions.find(name);
    // An unknown name gives null.
    return it == registry().functions.end() ? nullptr : it->second;
}

// Names come out sorted, as the map orders them, and are a snapshot taken under the lock.
std::vector<std::string> Library::functionNames() const
{
    std::lock_guard lock(registry().mutex);
    std::vector<std::string> names;
    for (const auto& [name, f] : registry().functions)
        names.push_back(name);
    return names;
}


} // namespace MTL
