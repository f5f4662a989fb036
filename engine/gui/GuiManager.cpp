#include "engine/gui/GuiManager.h"

#include <new>

#include "engine/gui/TBFileImpl.h"
#include "engine/gui/TBImageLoaderImpl.h"
#include "tb/FreetypeFontRenderer.h"
#include "tb/TBAnimation.h"
#include "tb/TBBFRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBFile.h"
#include "tb/TBFont.h"
#include "tb/TBImageLoader.h"
#include "tb/TBLanguage.h"
#include "tb/TBMessageHandler.h"
#include "tb/TBSkin.h"
#include "tb/TBSystem.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsAnimationManager.h"
#include "tb/TBWidgetsReader.h"

namespace grelt {

GuiManager::GuiManager(RenderManager& renderManager) : m_renderManager(renderManager) {}

GuiManager::~GuiManager() {
    if (tb::tb_core_is_initialized() && m_renderer && tb::g_renderer == m_renderer.get()) {
        shutdown();
    }
    m_root.reset();
    m_renderer.reset();
}

void GuiManager::init(std::int32_t width, std::int32_t height) {
    if (tb::tb_core_is_initialized()) {
        // The toolkit's bitmaps belong to the old renderer: take the core
        // down before that renderer goes.
        shutdown();
    }
    m_width = width;
    m_height = height;
    tb::TBSystem::SetHooks(&m_hooks);
    tb::TBFile::SetOpener(&TBFileImpl::open);
    tb::TBImageLoader::SetFactory(&TBImageLoaderImpl::create);

    m_renderer = std::make_unique<TBRendererImpl>(m_renderManager);
    tb::tb_core_init(m_renderer.get(), width);
    tb::g_font_manager->AddRenderer(new tb::TBBFRenderer);
    tb::g_font_manager->AddRenderer(new tb::FreetypeFontRenderer);
    tb::TBWidgetsAnimationManager::Init();
    if (tb::tb_core_is_initialized()) {
        m_root = std::make_unique<tb::TBWidget>();
        m_root->SetRect(tb::TBRect(0, 0, width, height));
    }
}

void GuiManager::update() {
    if (!m_root) {
        return;
    }
    tb::TBAnimationManager::Update();
    m_root->InvokeProcessStates();
    m_root->InvokeProcess();
    tb::TBMessageHandler::ProcessMessages();
}

void GuiManager::paint(std::int32_t width, std::int32_t height) {
    if (!m_root || !m_renderer) {
        return;
    }
    m_renderer->BeginPaint(width, height);
    try {
        m_root->InvokePaint(tb::TBSkinPaintProps());
        m_renderer->EndPaint();
    } catch (...) {
        // Out of memory in a widget's paint: the frame is dropped, and the
        // paint leaves nothing behind for the next one or for the bitmaps.
        m_renderer->cancelPaint();
        throw;
    }
}

void GuiManager::replaceRoot() {
    if (!tb::tb_core_is_initialized()) {
        return;
    }
    // The new root is made before the old one goes. Without memory for it
    // the old one stays, emptied of everything on it: a scene's teardown
    // (and the game's) must leave a root, and must not fail for want of one.
    std::unique_ptr<tb::TBWidget> fresh;
    try {
        fresh = std::make_unique<tb::TBWidget>();
    } catch (const std::bad_alloc&) {
        if (m_root) m_root->DeleteAllChildren();
        return;
    }
    fresh->SetRect(tb::TBRect(0, 0, m_width, m_height));
    m_root = std::move(fresh);
}

bool GuiManager::isDispatching() { return tb::TBWidget::IsDispatching(); }

bool GuiManager::takeDroppedWork() { return tb::TBWidget::TakeDroppedWork(); }

void GuiManager::shutdown() {
    tb::TBWidgetsAnimationManager::Shutdown();
    m_root.reset();
    tb::tb_core_shutdown();
    m_renderer.reset();
    tb::TBSystem::SetHooks(nullptr);
    tb::TBFile::SetOpener({});
    tb::TBImageLoader::SetFactory({});
}

bool GuiManager::fail(const std::string& file, const std::string& reason) {
    m_lastError = file + ": " + (reason.empty() ? std::string("cannot be read") : reason);
    return false;
}

bool GuiManager::loadSkin(const std::string& skinFile, const std::string& overrideSkinFile) {
    tb::TBSkin* skin = gui::getSkin();
    if (skin == nullptr) {
        return fail(skinFile, "the GUI is not initialised");
    }
    if (!skin->Load(skinFile.c_str(), overrideSkinFile.empty() ? nullptr : overrideSkinFile.c_str())) {
        return fail(skinFile, skin->GetLastError());
    }
    // The skin is in use, but a bitmap or the override could not be read:
    // the game hears of it rather than finding blank elements later.
    if (!skin->GetLastError().empty()) {
        return fail(skinFile, skin->GetLastError());
    }
    return true;
}

bool GuiManager::loadLanguage(const std::string& languageFile) {
    tb::TBLanguage* language = gui::getLanguage();
    if (language == nullptr) {
        return fail(languageFile, "the GUI is not initialised");
    }
    if (!language->Load(languageFile.c_str())) {
        return fail(languageFile, "cannot be read as a language file");
    }
    return true;
}

bool GuiManager::loadLanguage(const std::string& languageFile, const std::string& defaultFile) {
    tb::TBLanguage* language = gui::getLanguage();
    if (language == nullptr) {
        return fail(languageFile, "the GUI is not initialised");
    }
    language->Clear();
    if (defaultFile == languageFile) {
        if (!language->Load(languageFile.c_str())) {
            return fail(languageFile, "cannot be read as a language file; the texts it lacks show as placeholders");
        }
        if (language->Size() == 0) {
            return fail(languageFile, "holds no texts; every text shows as a placeholder");
        }
        return true;
    }
    // The file is read on its own as well, to learn how many of the
    // default's texts it has: those the table holds beyond its own.
    tb::TBLanguage own;
    const bool whole = own.Load(languageFile.c_str());
    language->Load(defaultFile.c_str());
    const std::size_t defaults = language->Size();
    language->Load(languageFile.c_str());
    const std::size_t lacking = language->Size() - own.Size();
    if (whole && lacking == 0) {
        return true;
    }
    return fail(languageFile, std::string(whole ? "" : "cannot be read whole as a language file; ") + "lacks " +
                                  std::to_string(lacking) + " of the " + std::to_string(defaults) + " texts of " +
                                  defaultFile + ", which stand in for them");
}

bool GuiManager::addFont(const std::string& fontFile, const std::string& name) {
    tb::TBFontManager* fonts = gui::getFontManager();
    if (fonts == nullptr) {
        return fail(fontFile, "the GUI is not initialised");
    }
    fonts->AddFontInfo(fontFile.c_str(), name.c_str());
    std::unique_ptr<tb::TBFile> file(tb::TBFile::Open(fontFile.c_str(), tb::TBFile::MODE_READ));
    if (!file) {
        return fail(fontFile, "cannot be opened");
    }
    return true;
}

void GuiManager::setDefaultFont(const std::string& name, std::uint32_t sizePx) {
    if (tb::TBFontManager* fonts = gui::getFontManager()) {
        tb::TBFontDescription description;
        description.SetID(tb::TBID(name.c_str()));
        description.SetSize(sizePx);
        fonts->SetDefaultFontDescription(description);
    }
}

bool GuiManager::loadLayout(const std::string& layoutFile, tb::TBWidget* target) {
    tb::TBWidgetsReader* reader = gui::getWidgetsReader();
    tb::TBWidget* into = target != nullptr ? target : m_root.get();
    if (reader == nullptr || into == nullptr) {
        return fail(layoutFile, "the GUI is not initialised");
    }
    if (!reader->LoadFile(into, layoutFile.c_str())) {
        return fail(layoutFile, reader->GetLastError());
    }
    // Inflated with what could be read; the game hears of the rest.
    if (!reader->GetLastError().empty()) {
        return fail(layoutFile, reader->GetLastError());
    }
    return true;
}

namespace gui {
tb::TBRenderer* getRenderer() {
    return tb::g_renderer;
}
tb::TBSkin* getSkin() {
    return tb::g_tb_skin;
}
tb::TBWidgetsReader* getWidgetsReader() {
    return tb::g_widgets_reader;
}
tb::TBLanguage* getLanguage() {
    return tb::g_tb_lng;
}
tb::TBFontManager* getFontManager() {
    return tb::g_font_manager;
}
tb::TBImageManager* getImageManager() {
    return tb::g_image_manager;
}
}  // namespace gui

}  // namespace grelt
