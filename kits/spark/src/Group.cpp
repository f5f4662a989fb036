/*
 * Keeps a group's particles as parallel arrays, where slot i of each array and data set belongs to
 * the same particle, so births, deaths and sorting must change all of them together. An update
 * ages and kills, runs the modifiers, interpolates, moves, emits, updates the renderer, then
 * measures distances and sorts. Slots are not stable: kill fills a hole with the last particle and
 * sorting reorders them, so an index must not be kept across either. Transform and random
 * generator come from the owning system, with local fallbacks when there is none.
 */
#include "SPK/Group.h"

#include "SPK/Log.h"
#include "SPK/System.h"

#include "MathUtil.h"

#include <algorithm>
#include <numeric>

namespace SPK {

namespace {

// getTransform returns this by reference for a group without a system, so it has to outlive the
// call; a local matrix would dangle.
const glm::mat4 kIdentity(1.0f);

// order[k] names the old slot whose value goes to slot k: order 2, 0, 1 turns a, b, c into c, a,
// b.
template <class T> void permute(std::vector<T>& values, const std::vector<std::size_t>& order) {
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (std::size_t i : order) sorted.push_back(values[i]);
    values.swap(sorted);
}

void permute(DataSet& data, const std::vector<std::size_t>& order) {
    const std::size_t stride = data.getStride();
    if (stride == 0) return;
    std::vector<float> sorted;
    sorted.reserve(data.values().size());
    // Moves each particle's block of floats as a unit: with a stride of 3, particle 2 owns floats
    // 6 to 8.
    for (std::size_t i : order)
        sorted.insert(sorted.end(), data.values().begin() + i * stride, data.values().begin() + (i + 1) * stride);
    data.values().swap(sorted);
}

} // namespace

Group::Group(std::size_t capacity) : capacity_(capacity) {}

Group::~Group() = default;

void Group::empty() {
    positions_.clear();
    velocities_.clear();
    ages_.clear();
    lives_.clear();
    colors_.clear();
    for (auto& p : params_) p.clear();
    sqrDistances_.clear();
    // Comes last because the data sets are sized from the current particle count. Settings and
    // emitter tanks are untouched.
    resizeDataSets();
}

void Group::setLifeTime(float minLife, float maxLife) {
    // Written as a negated >= so that NaN is caught along with negative values.
    if (!(minLife >= 0.0f) || !(maxLife >= 0.0f)) {
        logMessage(LogLevel::Warning,
                   "Group::setLifeTime(float,float) - a life time is negative - negative values are set to 0");
        minLife = minLife >= 0.0f ? minLife : 0.0f;
        maxLife = maxLife >= 0.0f ? maxLife : 0.0f;
    }
    if (minLife > maxLife) {
        logMessage(LogLevel::Warning,
                   "Group::setLifeTime(float,float) - minLife is greater than maxLife - Values are swapped");
        std::swap(minLife, maxLife);
    }
    minLife_ = minLife;
    maxLife_ = maxLife;
}

void Group::setGraphicalRadius(float radius) {
    if (radius < 0.0f) {
        logMessage(LogLevel::Warning,
                   "Group::setGraphicalRadius(float) - the radius is negative - the value is made positive");
        radius = -radius;
    }
    graphicalRadius_ = radius;
}

void Group::setPhysicalRadius(float radius) {
    if (radius < 0.0f) {
        logMessage(LogLevel::Warning,
                   "Group::setPhysicalRadius(float) - the radius is negative - the value is made positive");
        radius = -radius;
    }
    physicalRadius_ = radius;
}

void Group::addEmitter(const Ref<Emitter>& emitter) {
    // Null and duplicates are dropped without a message; a second entry would make the same
    // emitter emit twice per update.
    if (!emitter || std::find(emitters_.begin(), emitters_.end(), emitter) != emitters_.end()) return;
    emitters_.push_back(emitter);
}

void Group::removeEmitter(const Ref<Emitter>& emitter) {
    emitters_.erase(std::remove(emitters_.begin(), emitters_.end(), emitter), emitters_.end());
}

void Group::addModifier(const Ref<Modifier>& modifier) {
    if (!modifier) return;
    modifiers_.push_back(modifier);
    // modifiers_ and modifierData_ are matched by index, so an entry is added even for a modifier
    // that keeps no data. Particles already alive are initialised here, since emit does this just
    // for new ones.
    DataSet& data = modifierData_.emplace_back(modifier->dataStride());
    data.resize(getNbParticles());
    if (!data.isEmpty()) {
        for (std::size_t i = 0; i < getNbParticles(); ++i) modifier->init(data.at(i), getRandom());
    }
}

void Group::removeModifier(const Ref<Modifier>& modifier) {
    // addModifier accepts the same modifier more than once, so each match is erased together with
    // its data entry. After an erase k stays put, because the next element has slid into its
    // place.
    for (std::size_t k = 0; k < modifiers_.size();) {
        if (modifiers_[k] == modifier) {
            modifiers_.erase(modifiers_.begin() + static_cast<std::ptrdiff_t>(k));
            modifierData_.erase(modifierData_.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            ++k;
        }
    }
}

void Group::setColorInterpolator(const Ref<Interpolator<Color>>& interpolator) {
    // Live particles get fresh interpolator data, but take the birth colour only if there was no
    // interpolator before. When one replaces another, birth writes to a scratch value and the
    // current colour is kept, which avoids a visible jump.
    const bool wasEnabled = colorInterpolator_ != nullptr;
    colorInterpolator_ = interpolator;
    colorData_ = DataSet(interpolator ? interpolator->dataStride() : 0);
    colorData_.resize(getNbParticles());
    for (std::size_t i = 0; i < getNbParticles(); ++i) {
        if (!interpolator) {
            colors_[i] = Color();
            continue;
        }
        Color value = colors_[i];
        interpolator->birth(value, colorData_.at(i), getRandom());
        if (!wasEnabled) colors_[i] = value;
    }
}

void Group::setParamInterpolator(Param param, const Ref<Interpolator<float>>& interpolator) {
    // The unsigned cast turns a negative value into a huge one, so this single comparison guards
    // all the indexing below.
    if (static_cast<std::size_t>(param) >= NB_PARAMS) {
        logMessage(LogLevel::Warning,
                   "Group::setParamInterpolator(Param,const Ref<Interpolator<float>>&) - unknown parameter - "
                   "nothing is changed");
        return;
    }
    const bool wasEnabled = paramInterpolators_[param] != nullptr;
    paramInterpolators_[param] = interpolator;
    DataSet& data = paramData_[param];
    data = DataSet(interpolator ? interpolator->dataStride() : 0);
    data.resize(getNbParticles());
    std::vector<float>& values = params_[param];
    for (std::size_t i = 0; i < getNbParticles(); ++i) {
        if (!interpolator) {
            values[i] = defaultParamValue(param);
            continue;
        }
        float value = values[i];
        interpolator->birth(value, data.at(i), getRandom());
        // As with colours, replacing an interpolator keeps the current value; a first one starts
        // the parameter at its birth value.
        if (!wasEnabled) values[i] = value;
    }
}

void Group::setRenderer(const Ref<Renderer>& renderer) {
    // Setting the same renderer again must keep its buffer and data. A different one cannot use
    // the old buffer, so that is released and render attaches a new one later.
    if (renderer == renderer_) return;
    renderBuffer_.reset();
    bufferAttached_ = false;
    renderer_ = renderer;
    rendererData_ = DataSet(renderer && renderer->isNeedingDataSet() ? renderer->dataStride() : 0);
    rendererData_.resize(getNbParticles());
    if (renderer) {
        for (std::size_t i = 0; i < getNbParticles(); ++i) renderer->init(getParticle(i), &rendererData_);
    }
}

const glm::mat4& Group::getTransform() const { return system_ ? system_->getTransform() : kIdentity; }

// Within a system all random draws come from its generator, so the system's seed governs this
// group's births.
Random& Group::getRandom() { return system_ ? system_->getRandom() : ownRandom_; }

void Group::resizeDataSets() {
    const std::size_t n = getNbParticles();
    colorData_.resize(n);
    for (DataSet& d : paramData_) d.resize(n);
    for (DataSet& d : modifierData_) d.resize(n);
    rendererData_.resize(n);
}

// Removes a particle without shifting the rest, by moving the last one into its slot. Order is
// therefore not kept. index must be below the particle count, so the group must not be empty.
void Group::kill(std::size_t index) {
    const std::size_t last = getNbParticles() - 1;
    if (index != last) {
        positions_[index] = positions_[last];
        velocities_[index] = velocities_[last];
        ages_[index] = ages_[last];
        lives_[index] = lives_[last];
        colors_[index] = colors_[last];
        for (auto& p : params_) p[index] = p[last];
        sqrDistances_[index] = sqrDistances_[last];
        // These moves must precede resizeDataSets, which cuts off the last particle's block.
        colorData_.moveParticle(last, index);
        for (DataSet& d : paramData_) d.moveParticle(last, index);
        for (DataSet& d : modifierData_) d.moveParticle(last, index);
        rendererData_.moveParticle(last, index);
    }
    positions_.pop_back();
    velocities_.pop_back();
    ages_.pop_back();
    lives_.pop_back();
    colors_.pop_back();
    for (auto& p : params_) p.pop_back();
    sqrDistances_.pop_back();
    resizeDataSets();
}

void Group::emit(Emitter& emitter, std::size_t count) {
    const std::size_t first = getNbParticles();
    // Computes the free room without unsigned wraparound: a capacity of 100 with 98 alive leaves
    // 2, and a group already over capacity gets 0 instead of a huge number. Births that do not fit
    // are lost, since the emitter has already taken them from its tank.
    const std::size_t born = std::min(count, capacity_ - std::min(capacity_, first));
    if (born == 0) return;
    Random& random = getRandom();
    const glm::mat4& transform = getTransform();
    const std::size_t n = first + born;
    // Everything grows before the loop starts, because the loop hands out references and pointers
    // into this storage that a later resize could invalidate.
    positions_.resize(n);
    velocities_.resize(n);
    ages_.resize(n, 0.0f);
    lives_.resize(n);
    colors_.resize(n);
    for (std::size_t p = 0; p < NB_PARAMS; ++p) params_[p].resize(n, defaultParamValue(static_cast<Param>(p)));
    sqrDistances_.resize(n, 0.0f);
    resizeDataSets();
    for (std::size_t i = first; i < n; ++i) {
        // The sequence of random draws in this loop decides what a given seed produces, so
        // reordering these calls changes the outcome for existing seeds.
        emitter.generate(positions_[i], velocities_[i], transform, random);
        lives_[i] = random.range(minLife_, maxLife_);
        if (colorInterpolator_) colorInterpolator_->birth(colors_[i], colorData_.at(i), random);
        for (std::size_t p = 0; p < NB_PARAMS; ++p) {
            if (paramInterpolators_[p]) paramInterpolators_[p]->birth(params_[p][i], paramData_[p].at(i), random);
        }
        for (std::size_t m = 0; m < modifiers_.size(); ++m) {
            if (!modifierData_[m].isEmpty()) modifiers_[m]->init(modifierData_[m].at(i), random);
        }
        // Runs last so that the renderer is given a particle whose position, life, colour and
        // parameters are already set.
        if (renderer_) renderer_->init(getParticle(i), &rendererData_);
    }
}

void Group::update(float deltaTime) {
    for (std::size_t i = 0; i < getNbParticles();) {
        ages_[i] += deltaTime;
        // Death comes when age equals life, so a particle with life 0 is removed on the first
        // update after its birth. Immortal particles keep ageing, which still drives their life
        // ratio.
        if (!immortal_ && ages_[i] >= lives_[i])
            kill(i); // the last particle moved into slot i is aged on the next pass
        else
            ++i;
    }

    for (std::size_t m = 0; m < modifiers_.size(); ++m)
        modifiers_[m]->modify(*this, modifierData_[m].isEmpty() ? nullptr : &modifierData_[m], deltaTime);

    // Read after the modifiers have run, since they are handed the whole group and could change
    // its particle count.
    const std::size_t n = getNbParticles();
    // An initializer interpolator acts at birth alone; interpolating here would overwrite what the
    // particle was given or what modifiers did to it since.
    if (colorInterpolator_ && !colorInterpolator_->isInitializer()) {
        for (std::size_t i = 0; i < n; ++i)
            colorInterpolator_->interpolate(colors_[i], detail::lifeRatio(ages_[i], lives_[i]), colorData_.at(i));
    }
    for (std::size_t p = 0; p < NB_PARAMS; ++p) {
        const auto& interpolator = paramInterpolators_[p];
        if (!interpolator || interpolator->isInitializer()) continue;
        for (std::size_t i = 0; i < n; ++i)
            interpolator->interpolate(params_[p][i], detail::lifeRatio(ages_[i], lives_[i]), paramData_[p].at(i));
    }

    if (!still_) {
        // Uses the velocity the modifiers have just changed: from rest, an acceleration of 10 over
        // a step of 0.1 gives velocity 1 and a move of 0.1 in this same step.
        for (std::size_t i = 0; i < n; ++i) positions_[i] += velocities_[i] * deltaTime;
    }

    Random& random = getRandom();
    // Emission follows ageing and movement, so newborns end the step at age 0 and at their birth
    // point.
    for (const Ref<Emitter>& emitter : emitters_) emit(*emitter, emitter->computeBornCount(deltaTime, random));

    if (renderer_) renderer_->update(*this, &rendererData_);

    // Comes after emission so that newborns are measured and sorted too. Squared distances give
    // the same order as true ones and need no square root.
    if (isDistanceComputationEnabled()) {
        const Vector3D camera = system_ ? system_->getCameraPosition() : Vector3D(0.0f);
        for (std::size_t i = 0; i < getNbParticles(); ++i) {
            const Vector3D d = positions_[i] - camera;
            sqrDistances_[i] = glm::dot(d, d);
        }
        if (sorting_) sortBackToFront();
    }
}

void Group::sortBackToFront() {
    std::vector<std::size_t> order(getNbParticles());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // order still holds 0, 1, 2 and so on, so this tests whether the particles already lie from
    // far to near and, if so, skips copying all the arrays.
    if (std::is_sorted(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return sqrDistances_[a] > sqrDistances_[b]; }))
        return;
    // A stable sort keeps equally distant particles in their present order, so they do not trade
    // places between updates.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return sqrDistances_[a] > sqrDistances_[b]; });
    permute(positions_, order);
    permute(velocities_, order);
    permute(ages_, order);
    permute(lives_, order);
    permute(colors_, order);
    for (auto& p : params_) permute(p, order);
    permute(sqrDistances_, order);
    permute(colorData_, order);
    for (DataSet& d : paramData_) permute(d, order);
    for (DataSet& d : modifierData_) permute(d, order);
    permute(rendererData_, order);
}

void Group::render() {
    if (!renderer_ || !renderer_->isActive()) return;
    if (!bufferAttached_) {
        renderBuffer_ = renderer_->attachRenderBuffer(*this);
        bufferAttached_ = true; // a renderer that wants no buffer is not asked again
    }
    renderer_->render(*this, rendererData_.isEmpty() ? nullptr : &rendererData_, renderBuffer_.get());
}

// An empty group yields a box collapsed at the origin. With a renderer the bounds are left to it;
// without one they cover the bare positions and take no radius into account.
void Group::computeAABB() {
    if (getNbParticles() == 0) {
        aabbMin_ = aabbMax_ = Vector3D(0.0f);
        return;
    }
    if (renderer_) {
        renderer_->computeAABB(aabbMin_, aabbMax_, *this, rendererData_.isEmpty() ? nullptr : &rendererData_);
        return;
    }
    // Starts from a real particle rather than from zero, which would wrongly pull the origin into
    // the box.
    aabbMin_ = aabbMax_ = positions_[0];
    for (const Vector3D& p : positions_) {
        aabbMin_ = glm::min(aabbMin_, p);
        aabbMax_ = glm::max(aabbMax_, p);
    }
}

SPKObject* Group::findByName(const std::string& name) {
    // With duplicate names the first match wins, in the order group, emitters, modifiers, colour
    // interpolator, parameter interpolators, renderer.
    if (SPKObject* self = SPKObject::findByName(name)) return self;
    for (const auto& e : emitters_)
        if (SPKObject* found = e->findByName(name)) return found;
    for (const auto& m : modifiers_)
        if (SPKObject* found = m->findByName(name)) return found;
    if (colorInterpolator_)
        if (SPKObject* found = colorInterpolator_->findByName(name)) return found;
    for (const auto& p : paramInterpolators_)
        if (p)
            if (SPKObject* found = p->findByName(name)) return found;
    if (renderer_) return renderer_->findByName(name);
    return nullptr;
}

Ref<SPKObject> Group::cloneObject(CopyContext& context) const {
    // Builds a new group instead of using the copy constructor, so what is not assigned below
    // stays behind: the clone does not take over the system, the fallback generator or the render
    // buffer. It has to be added to a system of its own and attaches its own buffer when first
    // rendered.
    auto g = std::make_shared<Group>(capacity_);
    g->setName(getName());
    g->minLife_ = minLife_;
    g->maxLife_ = maxLife_;
    g->immortal_ = immortal_;
    g->still_ = still_;
    g->graphicalRadius_ = graphicalRadius_;
    g->physicalRadius_ = physicalRadius_;
    g->sorting_ = sorting_;
    g->distances_ = distances_;
    for (const auto& e : emitters_) g->emitters_.push_back(context.copyOf(e));
    for (const auto& m : modifiers_) g->modifiers_.push_back(context.copyOf(m));
    g->colorInterpolator_ = context.copyOf(colorInterpolator_);
    for (std::size_t p = 0; p < NB_PARAMS; ++p) g->paramInterpolators_[p] = context.copyOf(paramInterpolators_[p]);
    g->renderer_ = context.copyOf(renderer_);
    // Particle state is copied as it stands, without running birth or init again, so the clone
    // carries on from the source's current moment. modifierData_ still matches by index because
    // the modifiers were pushed in the same order.
    g->positions_ = positions_;
    g->velocities_ = velocities_;
    g->ages_ = ages_;
    g->lives_ = lives_;
    g->colors_ = colors_;
    g->params_ = params_;
    g->sqrDistances_ = sqrDistances_;
    g->colorData_ = colorData_;
    g->paramData_ = paramData_;
    g->modifierData_ = modifierData_;
    g->rendererData_ = rendererData_;
    g->aabbMin_ = aabbMin_;
    g->aabbMax_ = aabbMax_;
    return g;
}

} // namespace SPK
