/*
 * Builds render materials from a parsed JSON document and keeps them in a map by the Id of their
 * name. parse walks the "materials" array, takes the first technique of each entry and hands its
 * passes one by one to parsePass, which turns JSON members into render state, pass group, texture
 * parameters, program and shader parameters. Textures and programs are looked up in the resource
 * manager at that moment and their handles or pointers are stored in the pass, so they have to be
 * loaded beforehand.
 */
#include "engine/resources/MaterialLib.h"

#include <json/value.h>

#include "engine/render/GpuProgram.h"
#include "engine/render/RenderManager.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/TextureHolder.h"

namespace grelt {

namespace {

// Booleans become 1 or 0 and anything else that is not a number becomes 0, so asFloat is not
// called on a string or an object, where it would throw.
float floatOf(const Json::Value& value) {
    if (value.isBool()) {
        return value.asBool() ? 1.0f : 0.0f;
    }
    return value.isNumeric() ? value.asFloat() : 0.0f;
}

} // namespace

RenderPass MaterialLib::parsePass(const Json::Value& pass, ResourceManager& resources, RenderManager& render) {
    RenderPass out;
    out.state = RenderState::DEFAULT;
    out.group = RenderPassGroup::UNDEFINED;
    // Looking up a member by name in a JSON value that is neither an object nor null is an error
    // in JsonCpp, so this check has to precede the lookups below. The default pass returned here
    // is still appended by parse, which keeps the positions of the passes after it.
    if (!pass.isObject()) {
        return out;
    }
    // Members in ascending byte order of their names, as the reader keeps
    // them: the group precedence (blend < is_lit < not_transparent) follows.
    if (const Json::Value& blend = pass["blend"]; blend.isString()) {
        const std::string mode = blend.asString();
        BlendingMode blending = BlendingMode::NONE;
        if (mode == "ALPHA") {
            blending = BlendingMode::ALPHA;
        } else if (mode == "ADDALPHA") {
            blending = BlendingMode::ADDALPHA;
        } else if (mode == "ADD") {
            blending = BlendingMode::ADD;
        }
        // An unknown mode string acts like a missing "blend": neither the blending state nor the
        // group changes.
        if (blending != BlendingMode::NONE) {
            out.setBlending(blending);
            out.group = RenderPassGroup::TRANSPARENT;
        }
    }
    if (const Json::Value& cull = pass["cull_face"]; cull.isString()) {
        // Any string other than "BACK" switches back-face culling off, while a missing or
        // non-string value keeps the default state.
        out.setBackFaceCulling(cull.asString() == "BACK");
    }
    if (const Json::Value& test = pass["depth_test"]; test.isBool()) {
        out.setDepthTest(test.asBool());
    }
    if (const Json::Value& write = pass["depth_write"]; write.isBool()) {
        out.setDepthWrite(write.asBool());
    }
    if (const Json::Value& lit = pass["is_lit"]; lit.isBool() && lit.asBool()) {
        // Replaces the group but not the blending. A pass with "blend": "ALPHA" and "is_lit": true
        // ends up in LIT with alpha blending still set; adding "not_transparent": true moves it on
        // to NOT_LIT.
        out.group = RenderPassGroup::LIT;
    }
    const Json::Value& notTransparent = pass["not_transparent"];
    if (const Json::Value& samplers = pass["samplers"]; samplers.isArray()) {
        for (const Json::Value& sampler : samplers) {
            if (!sampler.isObject() || !sampler["id"].isString() || !sampler["path"].isString()) {
                continue;
            }
            const auto* texture = static_cast<const Texture*>(resources.getResource(Id(sampler["path"].asString())));
            // The texture's handle is copied into the pass, not a reference to the texture. When
            // the lookup gives null the parameter is left unset and the pass is kept.
            if (texture != nullptr) {
                out.setParam(Id(sampler["id"].asString()), texture->handle);
            }
        }
    }
    if (const Json::Value& shader = pass["shader"]; shader.isString()) {
        const std::string name = shader.asString();
        // "colored" names the program embedded in the render manager and is not looked up as a
        // resource. MaterialLibHolder::collectDependencies leaves out the same name, so the two
        // must change together.
        out.program = name == "colored" ? render.getEmbedResources().coloredProgram
                                        : static_cast<GpuProgram*>(resources.getResource(Id(name)));
    }
    if (const Json::Value& params = pass["shader_params"]; params.isObject()) {
        for (const std::string& name : params.getMemberNames()) {
            const Json::Value& value = params[name];
            if (value.isArray()) {
                // An array always becomes a four-component vector, whatever its length: [1, 2]
                // gives (1, 2, 0, 0) and a fifth element is ignored. A bare number or boolean is
                // set as a single float instead.
                glm::vec4 v(0.0f);
                for (Json::ArrayIndex i = 0; i < 4 && i < value.size(); ++i) {
                    v[static_cast<int>(i)] = floatOf(value[i]);
                }
                out.setParam(Id(name), v);
            } else if (value.isNumeric() || value.isBool()) {
                out.setParam(Id(name), floatOf(value));
            }
        }
    }
    if (notTransparent.isBool() && notTransparent.asBool()) {
        out.group = RenderPassGroup::NOT_LIT;
    }
    return out;
}

void MaterialLib::parse(const Json::Value& document, ResourceManager& resources, RenderManager& render) {
    if (!document.isObject()) {
        return;
    }
    const Json::Value& materials = document["materials"];
    if (!materials.isArray()) {
        return;
    }
    for (const Json::Value& description : materials) {
        if (!description.isObject() || !description["id"].isString()) {
            continue;
        }
        const Json::Value& techniques = description["techniques"];
        // A material without a technique is skipped rather than read past
        // the end of its list.
        if (!techniques.isArray() || techniques.empty() || !techniques[0].isObject()) {
            continue;
        }
        const Json::Value& first = techniques[0];
        Technique technique;
        // The same Id names the technique and selects it as current below, so the selection
        // matches even when the JSON gives the technique no string "id".
        technique.name = Id(first["id"].isString() ? first["id"].asString() : std::string());
        if (const Json::Value& passes = first["passes"]; passes.isArray()) {
            for (const Json::Value& pass : passes) {
                technique.passes.push_back(parsePass(pass, resources, render));
            }
        }
        Material material;
        material.appendTechnique(technique);
        material.setCurrentTechnique(technique.name);
        material.setName(description["id"].asString());
        // A later material with the same name replaces the earlier one. The map is not cleared at
        // the start of parse, so a second call on the same library adds to it.
        materials_[Id(description["id"].asString())] = std::move(material);
    }
}

// The pointer refers into the map: it stays valid while other materials are added, but not past
// the destruction of the library.
const Material* MaterialLib::getMaterial(Id name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : &it->second;
}

} // namespace grelt
