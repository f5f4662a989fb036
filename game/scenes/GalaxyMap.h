#pragma once

#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Entity.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "tb/TBWidgetListener.h"

namespace grelt {
class World;
}

namespace tb {
class TBWidget;
}

namespace zorva {

class GalaxyMapScene;
class SolarSystemEntrance;

// The 2D galaxy map: a map larger than the screen made of screen-space
// sprites in parallax layers (stars, fog, decorations, and the systems'
// markers with glowing links between unlocked systems that open each
// other), a screen-fixed grid with a moving scan line and a vignette. It
// pans by dragging and flinging and springs back from its edges; a tap on a
// marker, or a click on its label, acts on the system: the current one opens
// its view, an unlocked one offers travel, a locked one says what opens it.
//
// The gesture's start point and time are the map's own and start empty: a
// release without a press on this map does nothing. A press and release
// within 5 pixels over a marker acts for up to half a second, as long as a
// mouse click takes; a faster movement flings. Time is the sum of the frame
// times the map was updated with.
class GalaxyMap : public grelt::NonCopyable, public tb::TBWidgetListener {
public:
    struct Layer {
        grelt::Entity root;
        float factor;
    };

    // Builds every layer and marker in `world` and starts centring on the
    // current system. The map's owner destroys it before that world goes.
    GalaxyMap(grelt::World& world, GalaxyMapScene* scene);
    ~GalaxyMap() override;

    // Per frame: markers, touches, pan animations, the scan line.
    void update(float dt);
    void setEntranceLabelsVisible(bool visible);
    void focusCurrentEntrance();
    void collectFocusWidgets(std::vector<tb::TBWidget*>& widgets) const;

    void OnWidgetFocusChanged(tb::TBWidget* widget, bool focused) override;
    bool OnWidgetInvokeEvent(tb::TBWidget* widget, const tb::TBWidgetEvent& ev) override;

    const std::vector<std::unique_ptr<SolarSystemEntrance>>& getEntrances() const { return m_entrances; }
    const std::vector<Layer>& getLayers() const { return m_layers; }
    // Links drawn, each as its line sprite.
    const std::vector<grelt::Entity>& getLinks() const { return m_links; }
    glm::vec2 getMapSize() const { return m_mapSize; }
    glm::vec2 getHalfMargin() const { return m_halfMargin; }
    bool isAnimating() const { return !m_tweens.empty(); }
    grelt::Entity getScanLine() const { return m_scanLine; }

private:
    // Labels that met at the screen's edge moved clear of one another.
    void separateLabels();
    struct Tween {
        grelt::Entity root;
        glm::vec3 start{0.0f};
        glm::vec3 delta{0.0f};
        float elapsed = 0.0f;
        float duration = 0.0f;
        bool finished = false;
    };

    void addTiledLayer(const char* texture, float z, float factor);
    void addDecorationLayer();
    void addMarkers();
    void addLink(const SolarSystemEntrance& from, const SolarSystemEntrance& to, grelt::Entity parent);
    void addGrid();
    void centreOn(grelt::Entity entity, float duration);
    void handleInput();
    // The end of a press: a tap on a system acts on it; else the map
    // bounces back inside its bounds or flies on.
    void onRelease(const glm::vec2& point);
    void drag(const Layer& layer, const glm::vec2& movement);
    bool bounce(const Layer& layer);
    void fling(const Layer& layer, const glm::vec2& offset, float duration);
    void startTween(grelt::Entity root, const glm::vec3& from, const glm::vec3& to, float duration);
    void stepTweens(float dt);
    SolarSystemEntrance* hitTest(const glm::vec2& point) const;
    SolarSystemEntrance* findEntrance(grelt::Id system) const;
    void actOn(const SolarSystemEntrance& entrance);
    float rangeFactor(const Layer& layer) const;

    std::vector<std::unique_ptr<SolarSystemEntrance>> m_entrances;
    std::vector<Layer> m_layers;
    std::vector<grelt::Entity> m_links;
    glm::vec2 m_screen{0.0f};
    glm::vec2 m_mapSize{0.0f};
    glm::vec2 m_halfMargin{0.0f};
    std::vector<Tween> m_tweens;
    grelt::Entity m_vignette;
    grelt::Entity m_gridRoot;
    grelt::Entity m_scanLine;
    grelt::World& m_world;
    GalaxyMapScene* m_scene;
    float m_clock = 0.0f;
    bool m_pressed = false;
    glm::vec2 m_pressPoint{0.0f};
    float m_pressTime = 0.0f;
};

} // namespace zorva
